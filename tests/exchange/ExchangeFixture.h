// Two installations on the test cluster: HIGH, a demo database whose root
// holds the whole tree, and LOW, an empty database of the standard schema.
// LOW's unit is the unit below the top with the most persons (with its subtree);
// one person outside it has a transfer target (C03.C0323) inside it.
#pragma once

#include "platform/AppError.h"
#include "rights/RunStructure.h"
#include "support/TestCluster.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The message the user sees for a refused call, or a test failure.
template <class F>
QString RefusalOf(F &&call)
{
    try {
        call();
    } catch (const svc::TAppError &e) {
        return e.message();
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
}

class ExchangeTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Connection &high() { return db(); }
    db::Connection &low() { return *m_low; }

    // Every row of every table of the database as text, sorted: what must
    // stay identical when a receive is refused or fails.
    static QStringList OrderedDump(db::Connection &connection);
    // The rows of the unit's scope in the tables, as text, sorted; D0127
    // left out (a unit's parent differs between installations by design).
    static QStringList ScopeDump(db::Connection &connection, const QStringList &tables, const QString &unit);
    static int Count(db::Connection &connection, const QString &sql, const QString &unit);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    TRunStructure run;
    QString root, unit, parent, outsider; // parent: the receiving unit of a report up

private:
    QString m_lowName;
    std::unique_ptr<db::Connection> m_low;
    QTemporaryDir m_dir;
};
