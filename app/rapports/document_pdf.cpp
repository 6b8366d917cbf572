#include "document_pdf.h"


#include "moteur/pdf.h"

#include <QString>

namespace app::rapports {

namespace {

QString echapper(const std::string& t) { return QString::fromStdString(t).toHtmlEscaped(); }

// A sober page of the document's frozen figures, until the document renderer
// of the preview serves here.
QString page(moteur::bd::Connexion& conn, std::int64_t id) {
    const auto f = conn.premiere(
        "SELECT f.type_doc, f.numero, f.date_emission, f.statut, f.sous_total, f.total, "
        "COALESCE(NULLIF(f.nom_occasionnel,''), c.nom, '') AS client "
        "FROM facture f LEFT JOIN client c ON c.id=f.client_id WHERE f.id=?",
        {id});
    if (!f) throw moteur::Erreur("Document introuvable : " + std::to_string(id));
    const std::string type = (*f)["type_doc"].texte() == "note_credit" ? "Note de crédit" : "Facture";
    return QStringLiteral("<h2>%1 %2</h2><p>Date : %3<br>Client : %4<br>Statut : %5</p>"
                          "<p>Sous-total : %6 $<br>Total : %7 $</p>")
        .arg(echapper(type), echapper((*f)["numero"].texte()), echapper((*f)["date_emission"].texte()),
             echapper((*f)["client"].texte()), echapper((*f)["statut"].texte()),
             echapper((*f)["sous_total"].texte()), echapper((*f)["total"].texte()));
}

}  // namespace

moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn, QWidget*) {
    const double marges = moteur::pdf::lire_reglages(conn).marges_mm;
    return [&conn, marges](std::int64_t id, const std::filesystem::path& chemin) {
        moteur::pdf::ecrire_html(chemin, page(conn, id), {marges});
    };
}

}  // namespace app::rapports
