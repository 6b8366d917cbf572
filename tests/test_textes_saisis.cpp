// Texts typed where the user types them are held to the rule of every
// text: the client card's notes (its journal, "Modifier la note", its own
// notes field) are bounded, and an invisible direction control is refused by
// the card's save and by the company page; each refusal is a sentence and
// nothing is written.

#include "app/parametres/dialogue_parametres.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"
#include "support/fiche_client_ouverte.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

using app::fiches::DialogueClient;
namespace bd = moteur::bd;

using CarteClient = test::FicheClientOuverte;

class PageEntreprise : public test::BaseActive {
protected:
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }
    void emetteur() {
        conn().executer("INSERT INTO emetteur (nom_legal, nom_commercial, regime, no_tps, no_tvq, adresse) "
                        "VALUES ('9123 Québec inc.', 'Salon Lune', 'inscrit', '111', '222', '1 rue A')");
        conn().commit();
    }
    app::parametres::DialogueParametres& ouvrir() {
        conn().commit();
        dlg_ = std::make_unique<app::parametres::DialogueParametres>(*source_, nullptr, QString());
        dlg_->construire_pages();
        return *dlg_;
    }
    app::parametres::DialogueParametres& d() { return *dlg_; }
    template <class T = QWidget>
    T* w(const QString& nom) {
        return test::trouver<T>(*dlg_, nom);
    }

    std::unique_ptr<app::parametres::DialogueParametres> dlg_;
};

}  // namespace

// A note is held to the rule of every other text: a huge text, a control
// character or an invisible direction control is refused with a sentence,
// from the journal's entry, from "Modifier la note" and from the card's own
// notes field, and nothing is written.
TEST_F(CarteClient, NotesBorneesEtSansCaractereInvisible) {
    const std::int64_t id = c().executer("INSERT INTO client (nom, nom_famille) VALUES ('Gagnon', 'Gagnon')").dernier_id;
    DialogueClient& f = ouvrir(id);
    f.saisie_note->setText(QStringLiteral("Rappeler lundi"));
    QTest::keyClick(f.saisie_note, Qt::Key_Return);
    ASSERT_EQ(f.liste_notes->count(), 1);
    const QString enorme(1'000'000, QLatin1Char('x'));
    struct Cas {
        const char* quoi;
        QString texte;
        QString refus;
    };
    const Cas cas[] = {
        {"énorme", enorme, QStringLiteral("La note : 5 000 caractères au plus.")},
        {"une de trop", QString(5001, QLatin1Char('y')), QStringLiteral("La note : 5 000 caractères au plus.")},
        {"contrôle", QStringLiteral("Rappeler\x1b[2J mardi"),
         QStringLiteral("La note contient un caractère invisible (caractère de contrôle) : retirez-le.")},
        {"direction", QStringLiteral("Rappeler mardi") + QChar(0x202E),
         QStringLiteral("La note contient un caractère invisible qui inverse le sens du texte (contrôle de "
                        "direction) : retirez-le.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        {
            test::DemandesScriptees d;
            d.saisir(k.texte).cliquer(QMessageBox::Ok);
            f._modifier_note(f.liste_notes->item(0));
            ASSERT_EQ(d.boites().size(), 1u);
            EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Historique"));
            EXPECT_EQ(d.boite_no(0).texte, k.refus);
        }
        {
            // The entry keeps what was typed; nothing is added.
            test::DemandesScriptees d;
            d.cliquer(QMessageBox::Ok);
            f.saisie_note->setText(k.texte.left(f.saisie_note->maxLength()));
            QTest::keyClick(f.saisie_note, Qt::Key_Return);
            ASSERT_EQ(d.boites().size(), 1u);
            EXPECT_EQ(d.boite_no(0).texte, k.refus);
            EXPECT_FALSE(f.saisie_note->text().isEmpty());
        }
        {
            test::DemandesScriptees d;
            d.cliquer(QMessageBox::Ok);
            f.note->setPlainText(k.texte);
            EXPECT_FALSE(f._sauver());
            ASSERT_EQ(d.boites().size(), 1u);
            EXPECT_EQ(d.boite_no(0).texte, k.refus);
        }
        f.note->clear();
    }
    EXPECT_EQ(lignes(f.liste_notes), QStringList{QStringLiteral("2025-06-30 09:00 — Rappeler lundi")});
    EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client WHERE modifie_le IS NULL AND texte='Rappeler lundi'"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM note_client"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM client WHERE a_savoir IS NOT NULL OR note_interne IS NOT NULL"), 0);
}

// An invisible direction control in any field of the card is refused by its
// save, in words naming the field; nothing is written.
TEST_F(CarteClient, ControleDeDirectionRefuseALEnregistrement) {
    const std::int64_t avant = clients();
    const QString inverse(QChar(0x202E));
    for (const QChar c : {QChar(0x202E), QChar(0x202A), QChar(0x2066), QChar(0x2069), QChar(0x200F), QChar(0x061C)}) {
        DialogueClient& f = ouvrir();
        f.nom_famille->setText(QStringLiteral("Gagnon"));
        f.adresse->setText(QStringLiteral("12, rue Principale, Laval") + c);
        test::DemandesScriptees d;
        d.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(f._sauver());
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("L'adresse contient un caractère invisible qui inverse le sens "
                                                      "du texte (contrôle de direction) : retirez-le."));
        EXPECT_FALSE(f.cid);
    }
    DialogueClient& f = ouvrir();
    f.nom_famille->setText(QStringLiteral("Gagnon") + inverse);
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(f._sauver());
    EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Le nom contient un caractère invisible qui inverse le sens du "
                                                  "texte (contrôle de direction) : retirez-le."));
    EXPECT_EQ(clients(), avant);
}

// An invisible direction control at the end of the address would reverse
// the telephone and tax number lines printed after it: refused by the page's
// save in words, like a control character, and nothing is written.
TEST_F(PageEntreprise, ControleDeDirectionDansLAdresseRefuse) {
    emetteur();
    ouvrir();
    struct Cas {
        const char* champ;
        QString texte;
        QString refus;
    };
    const QString sens = QStringLiteral(" contient un caractère invisible qui inverse le sens du texte (contrôle de "
                                        "direction) : retirez-le.");
    const Cas cas[] = {
        {"adresse", QStringLiteral("2 rue B\nVille") + QChar(0x202E), QStringLiteral("L'adresse") + sens},
        {"adresse", QStringLiteral("2 rue B") + QChar(0x2067) + QStringLiteral("\nVille"), QStringLiteral("L'adresse") + sens},
        {"texte_pied", QChar(0x200F) + QStringLiteral("Merci!"), QStringLiteral("Le texte du bas de page") + sens},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte.toStdString());
        w<QTextEdit>(QString::fromLatin1(k.champ))->setPlainText(k.texte);
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        EXPECT_FALSE(d()._sauver_entreprise());
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Entreprise"));
        EXPECT_EQ(q.boite_no(0).texte, k.refus);
        w<QTextEdit>(QString::fromLatin1(k.champ))->clear();
    }
    w<QLineEdit>("no_tps")->setText(QStringLiteral("111") + QChar(0x202D));
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(d()._sauver_entreprise());
    EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Le numéro de TPS") + sens);
    EXPECT_EQ(lu("SELECT adresse FROM emetteur").texte(), "1 rue A");
    EXPECT_EQ(lu("SELECT no_tps FROM emetteur").texte(), "111");
}
