#include "premier_demarrage.h"

#include "erreurs.h"

#include <QString>

#include <cctype>

namespace moteur::premier_demarrage {

Decimal decimal_qc(const std::optional<std::string>& texte) {
    const std::string tape = texte.value_or(std::string());
    QString t = QString::fromStdString(tape).trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only ASCII reaches the reader: other digits and spaces are refused.
    bool ascii = true;
    for (const QChar c : t) ascii = ascii && c.unicode() < 0x80;
    if (ascii && !t.isEmpty()) {
        const std::string s = t.toStdString();
        const bool bord_blanc = std::isspace(static_cast<unsigned char>(s.front())) != 0 ||
                                std::isspace(static_cast<unsigned char>(s.back())) != 0;
        if (!bord_blanc) {
            if (auto d = Decimal::lire(s)) return *d;
        }
    }
    throw ErreurValidation("Nombre invalide : « " + tape + " »");
}

}  // namespace moteur::premier_demarrage
