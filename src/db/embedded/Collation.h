#pragma once

#include <QStringView>
#include <string_view>

struct sqlite3;
class EmbeddedBackend;

// The hospital's SQL Server compares text as Chinese_PRC_CI_AS: Chinese in
// pinyin order, Latin letters without regard to case but with regard to
// accents, full- and half-width forms alike, trailing blanks ignored. Every
// text column of the embedded database is declared with a collation of the
// same name doing the same (ICU's Chinese collation), so
// =, <, order by, group by, distinct, min/max, unions and the indexes agree
// with the server; like() follows it too.
namespace Collation {

inline constexpr char kName[] = "Chinese_PRC_CI_AS";
// The server's binary collation of the same code page, for statements that
// group texts as written.
inline constexpr char kBinaryName[] = "Chinese_PRC_BIN";

// Registers both collations and like() on a connection.
void install(sqlite3* db);

// <0, 0 or >0 as the hospital's server orders the UTF-8 texts a and b.
int compare(std::string_view a, std::string_view b);
// The same under Chinese_PRC_BIN: the texts as written, code point by code
// point (UTF-8 bytes order so), trailing blanks ignored as on the server.
int compareAsWritten(std::string_view a, std::string_view b);

// SQL Server's LIKE under the collation: % and _, [set], [a-z] and [^set],
// `escape` (when not null) taking the next character literally; trailing
// blanks of the value do not count, those of the pattern do.
bool like(QStringView value, QStringView pattern, QChar escape = {});

// A database file made before its text columns had the collation gets them
// at its first opening: each such table is rebuilt with its rows, row ids,
// indexes and triggers in one transaction, and the file is marked so that
// this runs once.
void upgrade(EmbeddedBackend& db);

}
