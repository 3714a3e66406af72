// The maintenance entries that ask, work and report through the UI service:
// the same for the window and for tessaly-admin (whose console answers the
// questions with --yes). Each returns true when the work was done.
#pragma once

class IUiService;
struct TUser;
namespace db {
class Connection;
}

namespace maintenance {

// VACUUM and ANALYZE of the business tables.
bool quickTidy(IUiService &ui, db::Connection &connection);
// VACUUM FULL, ANALYZE, then the integrity repair.
bool fullTidy(IUiService &ui, db::Connection &connection);
// The integrity repair alone: preview, question, removal in one transaction.
bool repairIntegrity(IUiService &ui, db::Connection &connection);
// PRO_CLEARINFO after two questions; clears the user's unit on success.
bool initialise(IUiService &ui, db::Connection &connection, TUser &user);

} // namespace maintenance
