#include "Collation.h"

#include "EmbeddedBackend.h"
#include "Tsql.h"
#include "db/DbError.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// PRAGMA user_version of a file whose text columns have the collation.
constexpr int kCollatedFile = 1;

// SQLite's switch for the Bloom filters of joins (SQLITE_TESTCTRL_OPTIMIZATIONS).
constexpr int kBloomFilterOptimization = 0x00080000;

// ICU's Chinese collation orders Chinese by pinyin and, at secondary
// strength, tells accents apart but not letter case or character width:
// what SQL Server's Chinese_PRC_CI_AS does. ICU puts Chinese before Latin
// letters for Chinese; the server puts Latin letters first, as ICU's root
// order does, so that reordering is cleared. A collator set up once is safe
// to share between threads for comparing.
const UCollator* collator()
{
    static const UCollator* const c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* chinese = ucol_open("zh", &status);
        ucol_setStrength(chinese, UCOL_SECONDARY);
        ucol_setAttribute(chinese, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setReorderCodes(chinese, nullptr, 0, &status);
        if (U_FAILURE(status))
            throw DbError(QStringLiteral("The Chinese collation is not available: %1").arg(QLatin1String(u_errorName(status))));
        return chinese;
    }();
    return c;
}

// The place of each printable ASCII character in the collation, taken from
// the collator itself ('a' and 'A' share theirs); 0 for every other byte.
// Each such character is one primary weight of its own, so two texts made
// of them alone compare like their places, without a call to ICU: codes,
// numbers and dates take this path.
using Places = std::array<std::uint8_t, 256>;

const Places& asciiPlaces()
{
    static const Places places = [] {
        std::array<char16_t, 0x7f - 0x20> chars;
        for (size_t i = 0; i < chars.size(); ++i)
            chars[i] = static_cast<char16_t>(0x20 + i);
        const auto order = [](char16_t a, char16_t b) { return int(ucol_strcoll(collator(), &a, 1, &b, 1)); };
        std::stable_sort(chars.begin(), chars.end(), [&](char16_t a, char16_t b) { return order(a, b) < 0; });
        Places p{};
        std::uint8_t place = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i == 0 || order(chars[i - 1], chars[i]) != 0)
                ++place;
            p[chars[i]] = place;
        }
        return p;
    }();
    return places;
}

std::string_view withoutTrailingBlanks(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool allAscii(std::string_view s, const Places& places)
{
    return std::all_of(s.begin(), s.end(), [&](char c) { return places[static_cast<unsigned char>(c)] != 0; });
}

int compareChars(char32_t a, char32_t b)
{
    if (a == b)
        return 0;
    const Places& places = asciiPlaces();
    if (a < 0x80 && b < 0x80 && places[a] && places[b])
        return int(places[a]) - int(places[b]);
    const auto x = QChar::fromUcs4(a);
    const auto y = QChar::fromUcs4(b);
    const QStringView ux(x), uy(y);
    return ucol_strcoll(collator(), reinterpret_cast<const UChar*>(ux.utf16()), int(ux.size()),
                        reinterpret_cast<const UChar*>(uy.utf16()), int(uy.size()));
}

bool sameChar(char32_t a, char32_t b)
{
    if (a == b)
        return true;
    if (a < 0x80 && b < 0x80) {
        const Places& places = asciiPlaces();
        return places[a] && places[a] == places[b];
    }
    return compareChars(a, b) == 0;
}

// One element of a LIKE pattern.
struct PatternElement {
    enum Kind { Any, One, Char, Set };
    explicit PatternElement(Kind k, char32_t ch = 0) : kind(k), c(ch) {}

    Kind kind;
    char32_t c;
    QList<std::pair<char32_t, char32_t>> ranges; // of a set; a single character is a range of one
    bool negated = false;

    bool matches(char32_t v) const
    {
        switch (kind) {
        case One:
            return true;
        case Char:
            return sameChar(c, v);
        case Set: {
            const bool in = std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
                return r.first == r.second ? sameChar(r.first, v)
                                           : compareChars(r.first, v) <= 0 && compareChars(v, r.second) <= 0;
            });
            return in != negated;
        }
        case Any:
            break;
        }
        return false;
    }
};

QList<PatternElement> parsePattern(std::u32string_view p, char32_t escape)
{
    QList<PatternElement> out;
    const qsizetype n = qsizetype(p.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (escape && c == escape && i + 1 < n) {
            out.push_back(PatternElement(PatternElement::Char, p[++i]));
        } else if (c == U'%') {
            if (out.isEmpty() || out.back().kind != PatternElement::Any)
                out.push_back(PatternElement(PatternElement::Any));
        } else if (c == U'_') {
            out.push_back(PatternElement(PatternElement::One));
        } else if (c == U'[') {
            qsizetype j = i + 1;
            PatternElement set(PatternElement::Set);
            if (j < n && p[j] == U'^') {
                set.negated = true;
                ++j;
            }
            const size_t found = p.find(U']', size_t(j));
            const qsizetype close = found == std::u32string_view::npos ? -1 : qsizetype(found);
            if (close <= j) { // no set: a plain [
                out.push_back(PatternElement(PatternElement::Char, c));
                continue;
            }
            for (qsizetype k = j; k < close; ++k) {
                if (k + 2 < close && p[k + 1] == U'-') {
                    set.ranges.push_back({p[k], p[k + 2]});
                    k += 2;
                } else {
                    set.ranges.push_back({p[k], p[k]});
                }
            }
            out.push_back(set);
            i = close;
        } else {
            out.push_back(PatternElement(PatternElement::Char, c));
        }
    }
    return out;
}

// The code points of a UTF-8 text (SQLite hands valid UTF-8) into `out`,
// whose buffer is reused from row to row.
void decodeUtf8(std::string_view s, std::u32string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c;
        int more;
        if (b < 0x80) {
            c = b;
            more = 0;
        } else if (b >= 0xf0) {
            c = b & 0x07;
            more = 3;
        } else if (b >= 0xe0) {
            c = b & 0x0f;
            more = 2;
        } else {
            c = b & 0x1f;
            more = 1;
        }
        ++i;
        for (; more > 0 && i < s.size(); --more, ++i)
            c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
        out.push_back(c);
    }
}

std::u32string toUcs4(QStringView s)
{
    std::u32string out;
    for (const char32_t c : s.toUcs4())
        out.push_back(c);
    return out;
}

// A LIKE pattern read once: a statement's pattern is parsed at its first row
// and kept by SQLite with the statement for the rows after it.
struct LikePattern {
    LikePattern(std::u32string_view pattern, char32_t escapeChar)
        : elements(parsePattern(pattern, escapeChar)), escape(escapeChar)
    {
    }

    // Greedy match, going back to the last % on a mismatch; trailing blanks
    // of the value do not count.
    bool matches(std::u32string_view v) const
    {
        while (!v.empty() && v.back() == U' ')
            v.remove_suffix(1);
        const QList<PatternElement>& p = elements;
        size_t vi = 0, starValue = 0;
        qsizetype pi = 0, star = -1;
        while (vi < v.size()) {
            if (pi < p.size() && p[pi].kind == PatternElement::Any) {
                star = pi++;
                starValue = vi;
            } else if (pi < p.size() && p[pi].matches(v[vi])) {
                ++vi;
                ++pi;
            } else if (star >= 0) {
                pi = star + 1;
                vi = ++starValue;
            } else {
                return false;
            }
        }
        while (pi < p.size() && p[pi].kind == PatternElement::Any)
            ++pi;
        return pi == p.size();
    }

    QList<PatternElement> elements;
    char32_t escape;
};

std::string_view argumentUtf8(sqlite3_value* v)
{
    return {reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v))};
}

int collateBinary(void*, int aSize, const void* a, int bSize, const void* b)
{
    return Collation::compareAsWritten({static_cast<const char*>(a), static_cast<size_t>(aSize)},
                                       {static_cast<const char*>(b), static_cast<size_t>(bSize)});
}

int collate(void*, int aSize, const void* a, int bSize, const void* b)
{
    return Collation::compare({static_cast<const char*>(a), static_cast<size_t>(aSize)},
                              {static_cast<const char*>(b), static_cast<size_t>(bSize)});
}

// like(pattern, value [, escape]): SQLite's form of "value LIKE pattern".
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    // Decoded once per row into buffers kept between calls (one connection per thread).
    thread_local std::u32string text;
    char32_t escape = 0;
    if (argc == 3) {
        decodeUtf8(argumentUtf8(argv[2]), text);
        if (text.size() != 1)
            return sqlite3_result_error(ctx, "The escape character must be one character long.", -1);
        escape = text.front();
    }
    const auto* kept = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (kept && kept->escape == escape) {
        decodeUtf8(argumentUtf8(argv[1]), text);
        return sqlite3_result_int(ctx, kept->matches(text) ? 1 : 0);
    }
    decodeUtf8(argumentUtf8(argv[0]), text);
    auto* parsed = new LikePattern(text, escape);
    decodeUtf8(argumentUtf8(argv[1]), text);
    sqlite3_result_int(ctx, parsed->matches(text) ? 1 : 0);
    // Kept for the statement's next rows; SQLite may free it at once (a
    // pattern that changes from row to row), so it is not used after this.
    sqlite3_set_auxdata(ctx, 0, parsed, [](void* p) { delete static_cast<LikePattern*>(p); });
}

QString quoteName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

int fileVersion(EmbeddedBackend& db)
{
    return db.run(QStringLiteral("PRAGMA user_version")).rows.value(0).value(0).toInt();
}

// Table `name` again, from `collated` (its create statement with the
// collation): the old table is renamed, the rows are copied with their row
// ids, the old table goes, the indexes come back.
void rebuild(EmbeddedBackend& db, const QString& name, const QString& collated)
{
    const ResultSet indexes = db.run(
        QStringLiteral("select sql from main.sqlite_master where type = 'index' and tbl_name = ? and sql is not null"),
        {name});
    QStringList columns;
    for (const auto& row : db.run(QStringLiteral("select name from pragma_table_info(?)"), {name}).rows)
        columns << quoteName(row.value(0).toString());
    const QString list = columns.join(QLatin1Char(','));
    const QString old = quoteName(QStringLiteral("qinglan_before_collation"));
    db.run(QStringLiteral("alter table %1 rename to %2").arg(quoteName(name), old));
    db.run(collated);
    db.run(QStringLiteral("insert into %1 (rowid, %2) select rowid, %2 from %3").arg(quoteName(name), list, old));
    db.run(QStringLiteral("drop table ") + old);
    for (const auto& index : indexes.rows)
        db.run(index.value(0).toString());
}

} // namespace

int Collation::compare(std::string_view a, std::string_view b)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    if (a == b)
        return 0;
    const Places& places = asciiPlaces();
    if (allAscii(a, places) && allAscii(b, places)) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int d = int(places[static_cast<unsigned char>(a[i])]) - int(places[static_cast<unsigned char>(b[i])]);
            if (d != 0)
                return d;
        }
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator(), a.data(), int(a.size()), b.data(), int(b.size()), &status);
}

int Collation::compareAsWritten(std::string_view a, std::string_view b)
{
    return withoutTrailingBlanks(a).compare(withoutTrailingBlanks(b));
}

bool Collation::like(QStringView value, QStringView pattern, QChar escape)
{
    return LikePattern(toUcs4(pattern), escape.unicode()).matches(toUcs4(value));
}

void Collation::install(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_collation_v2(db, kName, SQLITE_UTF8, nullptr, collate, nullptr) != SQLITE_OK
        || sqlite3_create_collation_v2(db, kBinaryName, SQLITE_UTF8, nullptr, collateBinary, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    // The Bloom filter SQLite (3.40 here) puts in front of a join files a
    // text by its length, so texts equal under the collation but not of one
    // length ('AMX ' and 'amx', full-width letters) would miss each other:
    // this connection joins without it.
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilterOptimization);
}

void Collation::upgrade(EmbeddedBackend& db)
{
    if (fileVersion(db) >= kCollatedFile)
        return;
    db.inTransaction([&] {
        if (fileVersion(db) >= kCollatedFile)
            return; // another workstation on this file was first
        QList<std::pair<QString, QString>> tables; // name, create statement with the collation
        for (const auto& row : db.run(QStringLiteral("select name, sql from main.sqlite_master where type = 'table' "
                                                     "and substr(name, 1, 7) <> 'sqlite_' and sql is not null"))
                                   .rows) {
            const QString sql = row.value(1).toString();
            const QString collated = Tsql::withTextCollation(sql);
            if (collated != sql)
                tables.push_back({row.value(0).toString(), collated});
        }
        if (!tables.isEmpty()) {
            // Views and triggers name the tables: they are set aside while
            // the tables are rebuilt and come back as they were.
            const ResultSet dependents = db.run(QStringLiteral(
                "select type, name, sql from main.sqlite_master where type in ('view', 'trigger') and sql is not null "
                "order by rowid"));
            for (const auto& d : dependents.rows)
                db.run(QStringLiteral("drop %1 %2").arg(d.value(0).toString(), quoteName(d.value(1).toString())));
            for (const auto& [name, collated] : std::as_const(tables))
                rebuild(db, name, collated);
            for (const auto& d : dependents.rows)
                db.run(d.value(2).toString());
        }
        db.run(QStringLiteral("PRAGMA user_version = %1").arg(kCollatedFile));
    });
}
