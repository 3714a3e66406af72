// The roster templates: the shipped ones, adding, renaming with any text,
// saving and deleting with their columns in one transaction.
#include "rosters/RosterFixture.h"

#include "platform/Database.h"
#include "rosters/RosterTemplateStore.h"

#include <gtest/gtest.h>

using namespace rosters;

namespace {

// Fixture over a test database with two helpers that read the stored state directly rather than
// trusting what the store's write methods return.
class RosterTemplateStoreTest : public DatabaseTest {
protected:
    // Runs a single-value query and reads it as a 64-bit count, so a test can check the rows in
    // PT_STANDARDCOL without going through the store.
    qint64 count(const QString &sql) { return db().scalar(sql).toLongLong(); }
    // Gives a template's stored columns as one comparable string, in the order Columns returns
    // them.
    QString columnsText(const QString &id)
    {
        QStringList parts;
        // A new store is built on each call, so the text always reflects what is in the database
        // at that moment; for example, A0101 plain and A0104 sorting first gives
        // "A01.A0101,A01.A0104*".
        for (const TRosterColumn &c : TRosterTemplateStore(db()).Columns(id))
            parts << c.Table + u'.' + c.Field + (c.SortFirst ? QStringLiteral("*") : QString());
        return parts.join(u',');
    }
};

// Every roster kind must ship exactly one template whose OneSheet flag matches the kind's
// PerBranch flag and which has at least four columns, each naming a field that OS_FIELD lists
// once.
TEST_F(RosterTemplateStoreTest, EveryKindShipsATemplateWhoseItemsTheModelHas)
{
    TRosterTemplateStore store(db());
    for (const TRosterKind &kind : RosterKinds()) {
        SCOPED_TRACE(kind.Type.toStdString());
        const auto templates = store.List(kind.Type);
        // An ASSERT inside the loop returns from the whole test, so the first kind that fails this
        // check stops the checks for any later kinds.
        ASSERT_EQ(templates.size(), 1u);
        EXPECT_EQ(templates[0].OneSheet, kind.PerBranch);
        const auto columns = store.Columns(templates[0].Id);
        ASSERT_GE(columns.size(), 4u);
        // Only the stored names are upper-cased in the query, so a column whose Table or Field is
        // held in lower case also fails this count.
        for (const TRosterColumn &column : columns)
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM OS_FIELD WHERE upper(TABLENAME) = '%1' AND "
                                           "upper(FIELDNAME) = '%2'")
                                .arg(column.Table, column.Field)),
                1)
                << column.Table.toStdString() << "." << column.Field.toStdString();
    }
}

TEST_F(RosterTemplateStoreTest, AddRenameSaveAndDeleteKeepNamesAsTyped)
{
    TRosterTemplateStore store(db());
    // The expected numbering follows how many templates the kind already has: 1 after the shipped
    // one, then 2, then 0 for a kind that has none.
    const TRosterTemplate added = store.Add(QStringLiteral("PartyMember"));
    EXPECT_EQ(added.Name, QStringLiteral("新模板1"));
    EXPECT_EQ(added.SortId, 2);
    EXPECT_EQ(store.Add(QStringLiteral("PartyMember")).Name, QStringLiteral("新模板2"));
    EXPECT_EQ(store.Add(QStringLiteral("NoSuchKind")).Name, QStringLiteral("新模板0"));

    // Quotes and SQL text in the name must come back exactly as typed, with PT_STANDARD left
    // intact.
    const QString quoted = QStringLiteral("O'Brien's 名册'); DELETE FROM PT_STANDARD; --");
    EXPECT_TRUE(store.Rename(added.Id, quoted));
    // Index 1 is the added template, listed after the shipped one.
    EXPECT_EQ(store.List(QStringLiteral("PartyMember"))[1].Name, quoted);
    EXPECT_FALSE(store.Rename(QStringLiteral("no such id"), quoted));

    TRosterTemplate changed = added;
    changed.Title = quoted + QStringLiteral("2");
    changed.OneSheet = true;
    changed.Descending = true;
    // Save rewrites the title and flags and replaces the columns; the second save below, with a
    // single column, leaves only that column and does not append.
    ASSERT_TRUE(store.Save(changed, {{"姓名", "A01", "A0101", false}, {"性别", "A01", "A0104", true}}));
    const TRosterTemplate saved = store.FindByName(QStringLiteral("PartyMember"), changed.Title);
    EXPECT_EQ(saved.Id, added.Id);
    EXPECT_TRUE(saved.OneSheet);
    EXPECT_TRUE(saved.Descending);
    EXPECT_EQ(columnsText(added.Id), QStringLiteral("A01.A0101,A01.A0104*"));
    ASSERT_TRUE(store.Save(changed, {{"性别", "A01", "A0104", false}}));
    EXPECT_EQ(columnsText(added.Id), QStringLiteral("A01.A0104"));

    // Deleting also removes the template's columns; a second delete, and any save to the deleted
    // id, return false and write no columns.
    EXPECT_TRUE(store.Delete(added.Id));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PT_STANDARDCOL WHERE STDDCLASS = '%1'").arg(added.Id)), 0);
    EXPECT_FALSE(store.Delete(added.Id));
    EXPECT_FALSE(store.Save(changed, {{"姓名", "A01", "A0101", false}}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PT_STANDARDCOL WHERE STDDCLASS = '%1'").arg(added.Id)), 0);
}

// A refusal by the server after the first statement leaves everything as it was.
TEST_F(RosterTemplateStoreTest, AFailingSaveOrDeleteChangesNothing)
{
    TRosterTemplateStore store(db());
    const TRosterTemplate shipped = store.List(QStringLiteral("PartyMember")).front();
    const QString before = columnsText(shipped.Id);
    // The trigger fires only on the second column's insert, after the title update and the first
    // column, so all of those earlier writes must be rolled back.
    db().exec(QStringLiteral("CREATE FUNCTION refuse_roster() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                             "RAISE EXCEPTION 'roster refused'; END $$"));
    db().exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON PT_STANDARDCOL FOR EACH ROW "
                             "WHEN (NEW.CAPTION = 'bad') EXECUTE FUNCTION refuse_roster()"));
    // Refusing the template row's delete checks that any column deletion made before it in the
    // same transaction is undone.
    db().exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON PT_STANDARD FOR EACH ROW "
                             "EXECUTE FUNCTION refuse_roster()"));
    TRosterTemplate changed = shipped;
    changed.Title = QStringLiteral("改过的名字");
    // A refusal from the server reaches the caller as a db::Error rather than as a false return.
    try {
        store.Save(changed, {{"姓名", "A01", "A0101", false}, {"bad", "A01", "A0104", false}});
        ADD_FAILURE() << "the save went through";
    } catch (const db::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("roster refused"))) << error.message().toStdString();
    }
    EXPECT_EQ(columnsText(shipped.Id), before);
    EXPECT_EQ(store.List(QStringLiteral("PartyMember")).front().Name, shipped.Name);
    try {
        store.Delete(shipped.Id);
        ADD_FAILURE() << "the delete went through";
    } catch (const db::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("roster refused")));
    }
    EXPECT_EQ(columnsText(shipped.Id), before);
}

} // namespace
