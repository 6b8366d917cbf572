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

// No words of the system's or of SQLite's own about a file or a disk.
inline bool sans_mots_du_systeme(const QString& texte) {
    static const char* const SYSTEME[] = {"filesystem error", "No such file", "Input/output", "I/O error", "disk is full",
                                          "No space", "Is a directory", "Not a directory", "Too many levels",
                                          "Permission denied", "Read-only file", "readonly", "Invalid argument",
                                          "No such device", "Resource temporarily", "database"};
    for (const char* e : SYSTEME) {
        if (texte.contains(QString::fromUtf8(e), Qt::CaseInsensitive)) return false;
    }
    return true;
}

}  // namespace test
