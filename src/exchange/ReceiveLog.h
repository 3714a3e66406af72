// The receive log SYS_DATARECEIVE_INFO: a receive carried out by the program
// adds its number (largest + 1) and today's date, "yyyy.MM.dd".
#pragma once

namespace db {
class Connection;
}

namespace exchange {

// Inside the receive's transaction.
void LogReceive(db::Connection &connection);

} // namespace exchange
