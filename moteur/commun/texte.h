#pragma once
// Small Unicode helpers shared by the modules that compare names typed by
// users. Each comparison keeps its own rule; only the building blocks live here.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::texte {

// UTF-8 text to QString; an absent text becomes the empty string.
QString depuis_utf8(std::string_view texte);
QString depuis_utf8(const std::optional<std::string>& texte);

// Text without the white space at both ends (any Unicode space or line
// break); an absent text gives the empty text.
std::string rogner(std::string_view texte);
std::string rogner(const std::string& texte);
std::string rogner(const std::optional<std::string>& texte);
// The trimmed text, or none when nothing is left: an optional field left
// blank is stored as NULL, never as an empty text.
std::optional<std::string> rogner_ou_rien(const std::optional<std::string>& texte);

// The characters that end a line: line feed, carriage return, vertical tab,
// form feed, the separators 0x1C to 0x1E, next line, line and paragraph
// separators.
bool fin_de_ligne(char32_t c);

// A stored value, or a name read from a file of unknown origin, quoted in a
// sentence: each control character or line end (`fin_de_ligne`) shown as
// "?", so that it stays within one line, and whole when it is short, else
// its first `longueur` characters and "…", so that a value of any size
// keeps the sentence readable.
std::string citation(std::string_view texte, qsizetype longueur = 40);

// Terms as a sentence lists them: "TPS", "TPS et TVQ", "TPS, TVQ et TVH";
// `avant` goes before every term after the first ("la TPS, de la TVQ et de
// la TVH" with "de la ").
std::string enumeration(const std::vector<std::string>& termes, std::string_view avant = {});

// UTF-8 bytes as lines: bytes that do not decode are dropped (the rest of
// their line stays), every line end above cuts (CR LF as one) and a line end
// at the very end adds no empty line.
QStringList lignes_utf8(std::string_view octets);

// Canonical decomposition with every non-spacing mark (category Mn) removed:
// accented letters lose their accents, letters without a decomposition stay.
QString sans_accents(const QString& texte);

}  // namespace moteur::texte
