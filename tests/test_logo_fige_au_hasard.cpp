// What a reprint shows is what was issued, drawn at random with fixed seeds:
// logos chosen in Paramètres (images of any colour and size), removed, their
// height, place and the name beside them saved or taken back, between
// invoices, quotes and credit notes issued in the editor and recurring
// invoices created and issued at once. After each step every issued
// document is printed again, against a small model of what each froze at
// its issue: the logo current then or none, never the one current now; the
// presentation of today; the name always printed without a logo; and, where
// neither the document nor its logo's presentation changed since, the very
// page it was issued with. A draft shows the current logo. At the end of
// each seed, each PDF holds one image or none, as its page does.
// ZELO_LOGO_GRAINES names more seeds ("N": 1 to N, "A-B").

#include "support/configuration.h"
#include "support/emission_editeur.h"
#include "support/graines.h"
#include "support/liste_documents.h"
#include "support/parametres_ouverts.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/commun/logo_outils.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/execution_recurrente.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/enregistrement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSlider>

#include <random>

namespace {

using app::onglets::OngletFactures;
using moteur::Decimal;

const QString NOM = QStringLiteral("<b style=\"font-size:14pt\">Atelier</b>");

// How every page prints a logo, as Paramètres holds it.
struct Presentation {
    int hauteur = 25;
    std::string position = "gauche";
    bool nom = true;
    bool operator==(const Presentation&) const = default;
};
const std::vector<std::string> POSITIONS{"gauche", "centre", "droite", "banniere"};

// An issued document, and what it froze at its issue.
struct Emis {
    std::int64_t id = 0;
    std::string quoi;
    std::optional<std::int64_t> logo;
    Presentation presentation;
    QString page;
    bool touche = false;  // credited since: its page says so
};

// The distinct images a PDF holds, as poppler lists them (one drawn on two
// pages is one image).
int images_pdf(const std::filesystem::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QString::fromStdString(pdf.string())});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    QSet<QString> objets;
    // Two lines of titles, then one per image drawn: page, number, type, …, its object.
    const QStringList lignes = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lignes.size(); ++i) {
        const QStringList c = lignes[i].simplified().split(u' ');
        if (c.size() > 11 && c[2] == u"image") objets.insert(c[10] + u' ' + c[11]);
    }
    return static_cast<int>(objets.size());
}

class LogoFigeAuHasard : public test::ParametresOuverts, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        ParametresOuverts::SetUp();
        moteur::premier_demarrage::appliquer_configuration(conn(), test::configuration_assistant("tps_tvq", "2020-01-01"));
        conn().executer("INSERT INTO client (nom, actif) VALUES ('Boulangerie Soleil', 1)");
        client_ = conn().dernier_id();
        conn().commit();
        hasard_.seed(GetParam());
    }

    int entier(int a, int b) { return std::uniform_int_distribution<int>(a, b)(hasard_); }
    bool chance(int sur) { return entier(1, sur) == 1; }
    void noter(const std::string& t) { journal_ += "\n  " + t; }

    // ------------------------------------------------------------ Paramètres

    // « Choisir mon logo… »: an image of its own colour and size.
    void choisir_logo() {
        QImage image(entier(20, 900), entier(20, 700), QImage::Format_RGB32);
        image.fill(QColor(entier(0, 255), entier(0, 255), entier(0, 255)));
        const QString fichier = QString::fromStdString(chemin("logo_" + std::to_string(++images_) + ".png").string());
        ASSERT_TRUE(image.save(fichier));
        ouvrir();
        test::DemandesScriptees q;
        q.choisir(fichier).cliquer(QMessageBox::Ok);
        d()._choisir_logo();
        const moteur::Json logo = moteur::config::lire(conn(), "logo");
        ASSERT_TRUE(logo["logo_id"].is_number_integer()) << journal_;
        logo_ = logo["logo_id"].get<std::int64_t>();
        noter("logo " + std::to_string(*logo_) + " choisi (" + std::to_string(image.width()) + "×" +
              std::to_string(image.height()) + ")");
    }

    void retirer_logo() {
        ouvrir();
        d()._retirer_logo();
        logo_.reset();
        noter("logo retiré");
    }

    // Its height, place and name beside it, kept or taken back.
    void presenter() {
        Presentation p{entier(15, 45), POSITIONS[static_cast<std::size_t>(entier(0, 3))], chance(2)};
        ouvrir();
        d().logo_taille->setValue(p.hauteur);
        d().logo_pos->setCurrentIndex(d().logo_pos->findData(QString::fromStdString(p.position)));
        d().logo_nom->setChecked(p.nom);
        const bool garde = !chance(4);
        test::DemandesScriptees q;
        q.cliquer(garde ? QMessageBox::Yes : QMessageBox::No);
        EXPECT_EQ(d()._sauver_logo(), garde);
        if (garde) presentation_ = p;
        noter(std::string(garde ? "présenté " : "présentation reprise, pas ") + std::to_string(p.hauteur) + " mm " +
              p.position + (p.nom ? " avec le nom" : " sans le nom"));
    }

    // ------------------------------------------------------------ documents

    std::int64_t brouillon(const std::string& type_doc, bool recurrente = false) {
        moteur::enregistrement::Document doc;
        doc.client_id = client_;
        doc.type_doc = type_doc;
        doc.lignes = {{"Pain de campagne", Decimal(entier(1, 9)), Decimal::depuis_texte(std::to_string(entier(100, 9999)) + ".25"),
                       std::nullopt, "service", "taxable"}};
        if (recurrente) {
            doc.entete.recurrente = true;
            doc.entete.frequence = "mensuelle";
            doc.entete.prochaine_echeance = "2026-06-15";
        }
        const std::int64_t id = moteur::enregistrement::enregistrer_brouillon(conn(), doc).facture_id;
        conn().commit();
        return id;
    }

    // What the document froze is what the model knows of the moment.
    void emis(std::int64_t id, const std::string& quoi) {
        Emis e{id, quoi, logo_, presentation_, app::apercu::construire_html(conn(), id)};
        noter(quoi + " (id " + std::to_string(id) + ")" + (logo_ ? " au logo " + std::to_string(*logo_) : " sans logo"));
        emis_.push_back(std::move(e));
    }

    void dans_l_editeur(std::int64_t id, const std::string& quoi) {
        {
            app::editeur::EditeurFacture e(conn(), id);
            test::finaliser_dans_l_editeur(e);
        }
        emis(id, quoi);
    }

    // The list's « Note de crédit… » on an issued invoice, issued in the editor.
    void crediter() {
        std::vector<Emis*> factures;
        for (Emis& e : emis_)
            if (e.quoi == "facture" && !e.touche) factures.push_back(&e);
        if (factures.empty()) return dans_l_editeur(brouillon("facture"), "facture");
        Emis& f = *factures[static_cast<std::size_t>(entier(0, static_cast<int>(factures.size()) - 1))];
        OngletFactures onglet(conn());
        const std::int64_t note = test::brouillon_par_la_liste(onglet, f.id, &OngletFactures::note_credit_sel);
        ASSERT_NE(note, 0) << journal_;
        f.touche = true;
        dans_l_editeur(note, "note de crédit");
    }

    // The dashboard's « Créer ET émettre maintenant » of the monthly template.
    void occurrence() {
        if (!modele_) modele_ = brouillon("facture", true);
        test::DemandesScriptees q;
        q.cliquer(QStringLiteral("Créer et émettre maintenant")).cliquer(QMessageBox::Ok);
        const app::parametres::ExecutionRecurrente r = app::parametres::executer_recurrente(nullptr, conn(), *modele_);
        ASSERT_EQ(r.issue, app::parametres::ExecutionRecurrente::Issue::emise) << journal_;
        emis(conn().valeur("SELECT MAX(id) FROM facture WHERE statut <> 'brouillon'").entier(), "occurrence");
    }

    // ------------------------------------------------------------ reprints

    void verifier(const Emis& e) {
        const QString page = app::apercu::construire_html(conn(), e.id);
        const std::string ou = e.quoi + " (id " + std::to_string(e.id) + ")";
        EXPECT_EQ(page.count(QStringLiteral("<img")), e.logo ? 1 : 0) << ou << journal_;
        if (e.logo) {
            EXPECT_TRUE(page.contains(app::logo_outils::html_img(conn(), *e.logo, presentation_.hauteur,
                                                                 presentation_.position == "banniere")))
                << ou << " : son logo, à la présentation d'aujourd'hui" << journal_;
        }
        EXPECT_EQ(page.contains(NOM), !e.logo || presentation_.nom) << ou << " : le nom" << journal_;
        if (!e.touche && (!e.logo || e.presentation == presentation_)) {
            EXPECT_EQ(page, e.page) << ou << " : la page de son émission" << journal_;
        }
    }

    void verifier_tout() {
        for (const Emis& e : emis_) verifier(e);
        // A draft shows the logo of today.
        const QString page = app::apercu::construire_html(conn(), attente_);
        EXPECT_EQ(page.count(QStringLiteral("<img")), logo_ ? 1 : 0) << "brouillon" << journal_;
        if (logo_) {
            EXPECT_TRUE(page.contains(app::logo_outils::html_img(conn(), *logo_, presentation_.hauteur,
                                                                 presentation_.position == "banniere")))
                << "brouillon" << journal_;
        }
    }

    void vivre() {
        attente_ = brouillon("facture");
        for (int pas = 0, n = entier(8, 18); pas < n && !HasFailure(); ++pas) {
            switch (entier(1, 10)) {
            case 1: case 2: choisir_logo(); break;
            case 3: retirer_logo(); break;
            case 4: presenter(); break;
            case 5: dans_l_editeur(brouillon("soumission"), "soumission"); break;
            case 6: crediter(); break;
            case 7: occurrence(); break;
            default: dans_l_editeur(brouillon("facture"), "facture"); break;
            }
            verifier_tout();
        }
        for (const Emis& e : emis_) {
            const std::filesystem::path pdf = chemin("document_" + std::to_string(e.id) + ".pdf");
            app::apercu::ApercuFacture(conn(), e.id)._ecrire_pdf(pdf);
            EXPECT_EQ(images_pdf(pdf), e.logo ? 1 : 0) << e.quoi << " (id " << e.id << ") : images du PDF" << journal_;
        }
    }

    std::mt19937 hasard_;
    std::int64_t client_ = 0;
    std::int64_t attente_ = 0;
    std::optional<std::int64_t> modele_;
    std::optional<std::int64_t> logo_;
    Presentation presentation_;
    std::vector<Emis> emis_;
    int images_ = 0;
    std::string journal_;
};

TEST_P(LogoFigeAuHasard, UneReimpressionMontreCeQuiAEteEmis) {
    SCOPED_TRACE("graine " + std::to_string(GetParam()));
    vivre();
}

INSTANTIATE_TEST_SUITE_P(Graines, LogoFigeAuHasard,
                         ::testing::ValuesIn(test::graines_demandees("ZELO_LOGO_GRAINES", {1, 2, 3, 4})));

}  // namespace
