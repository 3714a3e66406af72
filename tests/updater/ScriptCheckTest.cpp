// Transaction control in an update script: found at the head of any
// statement, and only there.
#include "updater/ScriptCheck.h"

#include <gtest/gtest.h>

using updater::TransactionControlIn;

TEST(ScriptCheckTest, TransactionControlIsFoundAtTheHeadOfAStatement)
{
    // The word is reported in upper case, with two-word forms whole, whatever the script's case,
    // spacing or leading comments. It counts only at a statement head: the start, or after a
    // semicolon, including after an empty statement. Nothing is found inside dollar-quoted bodies,
    // string literals (E'' escapes too), quoted names, nested block comments or line comments. Nor
    // is anything found for $1, a PREPARE without TRANSACTION, or column names such as committed.
    const struct {
        const char *script;
        const char *found; // nullptr: none
    } cases[] = {
        {"BEGIN; INSERT INTO t VALUES (1); COMMIT;", "BEGIN"},
        {"INSERT INTO t VALUES (1); COMMIT;", "COMMIT"},
        {"commit", "COMMIT"},
        {"INSERT INTO t VALUES (1);\n  rollback ;", "ROLLBACK"},
        {"UPDATE t SET a = 1; -- the end\nEND", "END"},
        {"/* first */ start transaction isolation level serializable", "START TRANSACTION"},
        {"SAVEPOINT s; RELEASE s", "SAVEPOINT"},
        {"release savepoint s", "RELEASE"},
        {"abort", "ABORT"},
        {"PREPARE TRANSACTION 'x'", "PREPARE TRANSACTION"},
        {"SELECT 1;;BEGIN", "BEGIN"},
        {"INSERT INTO t VALUES (1)", nullptr},
        {"DO $$ BEGIN INSERT INTO t VALUES (1); END $$;", nullptr},
        {"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $body$ BEGIN RETURN 1; END; $body$", nullptr},
        {"INSERT INTO t VALUES ('x; COMMIT; y')", nullptr},
        {"INSERT INTO t VALUES (E'it\\'s; COMMIT;')", nullptr},
        {"INSERT INTO \"COMMIT;\" VALUES (1)", nullptr},
        {"/* COMMIT; /* nested */ COMMIT; */ SELECT 1", nullptr},
        {"-- COMMIT;\nSELECT 1", nullptr},
        {"SELECT $1; PREPARE p AS SELECT 1", nullptr},
        {"UPDATE t SET committed = 1, \"end\" = 2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const std::optional<QString> found = TransactionControlIn(QString::fromUtf8(c.script));
        // value_or makes a miss print as "(none)" beside the expected word.
        if (c.found)
            EXPECT_EQ(found.value_or(QStringLiteral("(none)")).toStdString(), c.found);
        else
            EXPECT_FALSE(found.has_value()) << found->toStdString();
    }
}
