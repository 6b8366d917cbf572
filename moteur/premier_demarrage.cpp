/*
 * Turns typed amounts into decimals and answers the first-start questions from the database, where
 * an acceptance recorded under the current version is what later satisfies the agreement check.
 */
#include "premier_demarrage.h"

#include "erreurs.h"

#include <QString>

#include <cctype>

namespace moteur::premier_demarrage {

Decimal decimal_qc(const std::optional<std::string>& texte) {
    const std::string tape = texte.value_or(std::string());
    QString t = QString::fromStdString(tape).trimmed();
    t.remove(QLatin1Char(' '));
    // A comma is a decimal mark, not a thousands separator: "1 234,56" becomes "1234.56", but
    // "1,234" becomes "1.234".
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only ASCII reaches the reader: other digits and spaces are refused.
    bool ascii = true;
    // Only ordinary spaces were removed above, so a no-break space left between digits fails here.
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

bool cluf_accepte(bd::Connexion& conn) {
    // EXISTS yields 1 however many acceptances the version has.
    return conn.valeur("SELECT EXISTS (SELECT 1 FROM acceptation_cluf WHERE version_cluf=?)", {VERSION_CLUF})
               .entier() == 1;
}

void enregistrer_acceptation(bd::Connexion& conn, const std::string& version, const std::string& texte,
                             const std::string& nom) {
    const std::string nom_net = QString::fromStdString(nom).trimmed().toStdString();
    // Checked after trimming and before any write, so a name of spaces alone records nothing.
    if (nom_net.empty()) throw ErreurValidation("Le nom est requis pour accepter.");
    bd::PointSauvegarde sp(conn, "acceptation_cluf");
    conn.executer("INSERT OR IGNORE INTO cluf (version, texte) VALUES (?,?)", {version, texte});
    // Stored under the caller's `version`; cluf_accepte looks for VERSION_CLUF, so another value
    // leaves it false.
    conn.executer("INSERT INTO acceptation_cluf (version_cluf, nom_saisi) VALUES (?,?)", {version, nom_net});
    sp.valider();
    conn.commit();
}

bool emetteur_configure(bd::Connexion& conn) {
    return conn.valeur("SELECT EXISTS (SELECT 1 FROM emetteur)").entier() == 1;
}

}  // namespace moteur::premier_demarrage
