#include "main.h"

#include "app/commun/filet.h"

#include "moteur/bd.h"
#include "moteur/chemins.h"
#include "moteur/config.h"
#include "moteur/migrations_moteur.h"

#include <algorithm>
#include <iostream>

namespace app {

namespace {

// Applies --donnees <folder> before any other path is resolved.
void appliquer_ligne_de_commande(const QStringList& arguments) {
    const qsizetype i = arguments.indexOf(QStringLiteral("--donnees"));
    if (i >= 0 && i + 1 < arguments.size()) {
        moteur::chemins::definir_dossier_donnees(arguments.at(i + 1).toStdString());
    }
}

}  // namespace

int principal(int argc, char** argv) {
    Application application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(moteur::chemins::NOM_APP));
    try {
        appliquer_ligne_de_commande(QApplication::arguments());
        moteur::bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer();
        conn.commit();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Zelo : " << e.what() << '\n';
        return 1;
    }
}

// --- Numbering summary -----------------------------------------------------

namespace {


QString texte_prefixe(const moteur::Json& v) {
    if (!moteur::json_vrai(v)) return QString();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return QStringLiteral("True");
    return QString::fromStdString(v.dump());
}

// The digit count; a value that is not a whole number is refused, and a
// damaged one cannot ask for more digits than a number ever has.
long long nombre_de_chiffres(const moteur::Json& cfg) {
    if (!cfg.contains("chiffres")) return 3;
    const moteur::Json& v = cfg["chiffres"];
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return std::min<long long>(v.get<long long>(), moteur::config::CHIFFRES_MAX);
    throw std::invalid_argument("chiffres");
}

}  // namespace

QString _format_numerotation(moteur::bd::Connexion& conn) {
    const QString repli = QStringLiteral("—");
    try {
        moteur::Json cfg = moteur::config::lire(conn, "numerotation");
        if (!moteur::json_vrai(cfg)) cfg = moteur::config::NUMEROTATION_DEFAUT;
        if (!cfg.is_object()) return repli;
        const QString annee = cfg.contains("inclure_annee") && moteur::json_vrai(cfg["inclure_annee"]) ? QStringLiteral("AAAA-") : QString();
        const long long chiffres = nombre_de_chiffres(cfg);
        const moteur::Json prefixes = cfg.contains("prefixes") ? cfg["prefixes"] : moteur::Json::object();
        if (!prefixes.is_object()) return repli;
        const QString diese = chiffres > 0 ? QString(static_cast<qsizetype>(chiffres), QLatin1Char('#')) : QString();
        QStringList motifs;
        for (const char* type : {"facture", "soumission", "note_credit"}) {
            const QString prefixe = prefixes.contains(type) ? texte_prefixe(prefixes[type]) : QString();
            motifs << prefixe + annee + diese;
        }
        return motifs.join(QStringLiteral(" · "));
    } catch (...) {
        return repli;
    }
}

}  // namespace app
