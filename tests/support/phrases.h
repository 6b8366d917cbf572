#pragma once
// What a sentence shown to the user must be: ours, in French, never a
// library's message (JSON, SQLite, the standard library), never empty, never
// as long as a stored value it may quote.

#include <QString>

#include <iterator>

namespace test {

inline bool phrase_francaise(const QString& texte) {
    static const char* const ETRANGERS[] = {"json.exception", "parse error", "type_error", "out_of_range",
                                            "basic_string", "std::", "what()", "syntax error", "décimal invalide",
                                            "database", "malformed", "no such", "already exists", "file is not",
                                            "disk image", "SQL logic", "unable to open", "not an error"};
    if (texte.trimmed().isEmpty() || texte.size() > 2000) return false;
    for (const char* e : ETRANGERS) {
        if (texte.contains(QString::fromUtf8(e), Qt::CaseInsensitive)) return false;
    }
    return true;
}

}  // namespace test
