#include "apercu_facture.h"

#include "rendu.h"

#include "app/commun/consultation_fichiers.h"
#include "app/commun/consultation.h"
#include "app/commun/clavier.h"
#include "app/commun/accessibilite.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/impression.h"
#include "app/commun/patience.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/rapports/pdf.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/chemins.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace app::apercu {

namespace {

QString libelle_numero(const std::optional<std::string>& numero, const std::string& statut) {
    if (numero && !numero->empty()) return QString::fromStdString(*numero);
    return statut == "brouillon" ? QObject::tr("(brouillon — non émis)") : QObject::tr("(sans numéro)");
}

// The rendered page. It asks for the width of the printed page's text, its
// frame and the scroll bar a long page shows, so that it opens showing the
// page's whole width; narrower or wider, the text follows the view, and a
// banner logo keeps the width of the view as it keeps the width of the paper.
class VueDocument : public QTextBrowser {
public:
    VueDocument(double largeur_page, QWidget* parent)
        : QTextBrowser(parent), largeur_page_(static_cast<int>(std::ceil(largeur_page))) {}

    QSize sizeHint() const override {
        const int largeur = largeur_page_ + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        return {largeur, QTextBrowser::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* evenement) override {
        QTextBrowser::resizeEvent(evenement);
        // A banner stretched at this width can make the page longer than the
        // view: the scroll bar that comes then narrows the text, and the view
        // sends no second resize from inside this one. Stretched again at the
        // narrower width, or the page is wider than the view; a page that
        // would grow and shrink with its banner for ever stops after a few.
        for (int passe = 0; passe < 3; ++passe) {
            const qreal avant = document()->textWidth();
            moteur::pdf::etirer_images(*document());
            if (document()->textWidth() == avant) break;
        }
    }

private:
    int largeur_page_;
};

constexpr int HAUTEUR = 760;

// The width of the page's text at the configured margins. A setting that
// cannot be read is refused when printing; the preview keeps the usual ones.
double largeur_page(moteur::bd::Connexion& conn) {
    moteur::pdf::MiseEnPage page;
    try {
        page.marges_mm = moteur::pdf::lire_reglages(conn).marges_mm;
    } catch (const moteur::ErreurBD&) {
        throw;
    } catch (const moteur::Erreur&) {
    }
    return moteur::pdf::largeur_texte(page);
}

// The configured printer when the system still lists it under exactly that
// name, else the system's default one.
std::unique_ptr<QPrinter> imprimante_choisie(const std::string& nom) {
    if (!nom.empty())
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            if (info.printerName() == QString::fromStdString(nom))
                return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

}  // namespace

ApercuFacture::ApercuFacture(moteur::bd::Connexion& conn_, std::int64_t facture_id, QWidget* parent)
    : QDialog(parent), conn(conn_), fid(facture_id) {
    style::agrandissable(this);
    const std::optional<moteur::document_lu::Entete> tete = moteur::document_lu::lire_entete(conn, fid);
    if (!tete) throw moteur::ErreurValidation("Document inconnu");
    numero = tete->numero;
    type_doc = tete->type_doc;
    statut = tete->statut;
    nom_type = apercu::nom_type(type_doc);
    setWindowTitle(titre_document(type_doc) + QStringLiteral(" ") + libelle_numero(numero, statut));

    html = construire_html(conn, fid);
    auto* lay = new QVBoxLayout(this);
    _vue = new VueDocument(largeur_page(conn), this);
    _vue->setObjectName(QStringLiteral("_vue"));
    _vue->setAccessibleName(tr("Aperçu du document"));
    _vue->setHtml(html);
    moteur::pdf::etirer_images(*_vue->document());
    lay->addWidget(_vue, 1);

    note_interne = clavier::multiligne(new QTextEdit(this));
    note_interne->setObjectName(QStringLiteral("note_interne"));
    // As tall as its text is large: its hint is read whole at any size.
    note_interne->setMaximumHeight(style::a_l_echelle(52));
    note_interne->setStyleSheet(QStringLiteral("QTextEdit{background:#FFFBEB}"));
    note_interne->setPlaceholderText(tr("Note interne — jamais imprimée ni visible au client"));
    note_interne->setPlainText(QString::fromStdString(tete->note_interne.value_or(std::string())));
    auto* rangee = new QHBoxLayout();
    rangee->addWidget(accessibilite::libelle(tr("Note interne"), note_interne));
    rangee->addWidget(note_interne, 1);
    auto* b_note = new QPushButton(tr("Enregistrer la &note"), this);
    b_note->setObjectName(QStringLiteral("b_note"));
    consultation::relier(b_note, &QPushButton::clicked, this, [this] { _sauver_note(); });
    rangee->addWidget(b_note);
    lay->addLayout(rangee);
    _construire_boutons();
    ouvrir_a_la_page();
}

// As wide as the page and everything around it, within the screen. Its size
// is not remembered: each document opens showing its whole width.
void ApercuFacture::ouvrir_a_la_page() {
    ensurePolished();
    QSize taille(layout()->sizeHint().width(), HAUTEUR);
    if (const QScreen* ecran = screen()) taille = taille.boundedTo(ecran->availableGeometry().size());
    resize(taille);
}

ApercuFacture::~ApercuFacture() = default;

void ApercuFacture::_construire_boutons() {
    // One row that goes on to a second line on a narrow screen, "Fermer" at its end.
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("actions"));
    auto* rangee = new RangeeSouple(actions);
    rangee->setContentsMargins(0, 0, 0, 0);
    const auto bouton = [&](QPushButton* b, auto action) {
        rangee->addWidget(b);
        connect(b, &QPushButton::clicked, this, garde(action));
        return b;
    };
    bouton(style::primaire(new QPushButton(tr("Enregistrer en &PDF…"), actions)), [this] { _pdf(); })
        ->setObjectName(QStringLiteral("b_pdf"));
    bouton(new QPushButton(tr("&Imprimer…"), actions), [this] { _imprimer(); });
    bouton(new QPushButton(tr("Envoyer par &courriel…"), actions), [this] { _courriel(); });
    if (statut == "emise" && type_doc == "facture") {
        b_payee = consultation::relier(new QPushButton(tr("&Marquer payée…"), actions), &QPushButton::clicked, this,
                                       [this] { _marquer_payee(); });
        rangee->addWidget(b_payee);
        b_payee->setObjectName(QStringLiteral("b_payee"));
    }
    rangee->addStretch();
    auto* fermer = new QPushButton(tr("Fe&rmer"), actions);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    rangee->addWidget(fermer);
    layout()->addWidget(actions);
}

void ApercuFacture::_sauver_note() {
    const std::string texte = note_interne->toPlainText().toStdString();
    agir(this, conn, tr("Note interne"), [&] { moteur::enregistrement::ecrire_note_interne(conn, fid, texte); });
}

std::unique_ptr<QTextDocument> ApercuFacture::_doc() const {
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(html);
    return doc;
}

void ApercuFacture::_imprimer() {
    const moteur::pdf::ReglagesImpression reglages = moteur::pdf::lire_reglages(conn);
    const moteur::pdf::MiseEnPage pages = mise_en_page(conn, fid);
    const std::unique_ptr<QPrinter> imprimante = imprimante_choisie(reglages.imprimante);
    moteur::pdf::page_lettre(*imprimante, pages);
    imprimante->setCopyCount(reglages.copies);
    if (!demandes().imprimer(this, *imprimante)) return;
    // The dialog puts the queue's own paper back (A4 on an A4 queue): the
    // document is laid out for Letter, and Letter is what goes out.
    moteur::pdf::page_lettre(*imprimante, pages);
    envoyer_a_l_imprimante(this, *imprimante, tr("Impression en cours — un instant…"),
                           [&](QPrinter& p) { moteur::pdf::imprimer(*_doc(), p, pages); });
}

void ApercuFacture::_ecrire_pdf(const std::filesystem::path& chemin) {
    const moteur::pdf::MiseEnPage pages = mise_en_page(conn, fid);
    style::Patience(this, tr("Création du PDF — un instant…")).executer([&] {
        // What a stopped save of this file left beside it goes first.
        moteur::rapport_xlsx::retirer_restes(chemin);
        moteur::pdf::ecrire(chemin, *_doc(), pages);
    });
}

std::string ApercuFacture::nom_pdf() const {
    return moteur::noms_fichiers::nom_pdf_document(nom_type.toStdString(), numero, statut == "brouillon",
                                                   moteur::chemins::est_demo());
}

void ApercuFacture::_pdf() {
    const QString depart = depart_enregistrement([this] { return tiroir_factures(conn); }, QString::fromStdString(nom_pdf()));
    const QString chemin = demandes().fichier_a_enregistrer(this, tr("Enregistrer en PDF"), depart, tr("PDF (*.pdf)"));
    if (chemin.isEmpty()) return;
    try {
        _ecrire_pdf(chemin.toStdString());
    } catch (const moteur::ErreurFichier& e) {
        avertissement(this, tr("PDF"), texte_echec(e));
        return;
    }
    information(this, tr("PDF"), tr("Enregistré :\n%1").arg(chemin));
}

void ApercuFacture::_rendre_a_nouveau() {
    html = construire_html(conn, fid);
    _vue->setHtml(html);
    moteur::pdf::etirer_images(*_vue->document());
    const std::optional<moteur::document_lu::Entete> etat = moteur::document_lu::lire_entete(conn, fid);
    if (b_payee != nullptr && etat && etat->statut == "payee") b_payee->hide();
}

}  // namespace app::apercu
