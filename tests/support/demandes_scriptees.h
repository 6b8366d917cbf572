#pragma once
// Tests answer the program's questions with a script: while an object of
// this class lives, every box, input, chooser, print dialog and modal run
// goes to it. Each request is recorded; each takes the next scripted answer,
// and a request without one fails the test. Outside addresses and programs
// are only recorded: no test opens or starts one. Every box asked is held to
// the keyboard's rule (lettres_boite.h), and its texts to the rule of a text
// that wraps (phrases_entieres.h).

#include "lettres_boite.h"
#include "phrases_entieres.h"

#include "app/commun/demandes.h"
#include "app/commun/page_differee.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QList>
#include <QPrinter>
#include <QRegularExpression>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A text as a failed comparison shows it: its words, not its bytes.
inline void PrintTo(const QString& texte, std::ostream* flot) { *flot << '"' << texte.toStdString() << '"'; }

namespace test {

struct Demande {
    enum class Genre {
        Boite,
        Texte,
        TexteMultiligne,
        Choix,
        FichierOuvrir,
        FichierEnregistrer,
        Dossier,
        Impression,
        Dialogue,
        Url,
        Programme
    };
    Genre genre = Genre::Boite;
    app::Boite boite;
    QWidget* parent = nullptr;
    QString titre;
    QString libelle;
    QUrl url;
    // The items offered by a choice; the arguments of a program (whose path
    // is in `titre`).
    QStringList elements;
    // Where a file or folder chooser opens (a folder, or a file name in it).
    QString depart;
};

// The one widget named `nom` (object name) under `racine`, of type T, the
// pages not built yet built to find it; fails the test and gives nullptr when
// there is none or more than one.
template <class T = QWidget>
T* trouver(const QObject& racine, const QString& nom) {
    QList<T*> trouves = racine.findChildren<T*>(nom);
    if (trouves.isEmpty()) {
        app::construire_pages_differees(racine);
        trouves = racine.findChildren<T*>(nom);
    }
    if (trouves.size() != 1) {
        ADD_FAILURE() << trouves.size() << " élément(s) nommé(s) « " << nom.toStdString() << " »";
        return nullptr;
    }
    return trouves.front();
}

// Clicks the button of a message box run as a dialog whose text is `texte`
// (its access letter aside), as the user would; the modal run's result.
// Fails the test when the box has no such button.
inline int cliquer_bouton(QMessageBox& boite, const QString& texte) {
    const auto sans_lettre = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("&(?!&)"))); };
    for (QAbstractButton* b : boite.buttons()) {
        if (sans_lettre(b->text()) != sans_lettre(texte)) continue;
        b->click();
        return boite.result();
    }
    ADD_FAILURE() << "pas de bouton « " << texte.toStdString() << " »";
    return QDialog::Rejected;
}

class DemandesScriptees : public app::Demandes {
public:
    DemandesScriptees() { app::installer_demandes(this); }
    ~DemandesScriptees() override {
        app::reinitialiser_demandes();
        EXPECT_TRUE(reponses_.empty()) << reponses_.size() << " réponse(s) prévue(s) jamais demandée(s)";
    }
    DemandesScriptees(const DemandesScriptees&) = delete;
    DemandesScriptees& operator=(const DemandesScriptees&) = delete;

    // Answers of boxes: a button by its text or standard value, or Escape.
    DemandesScriptees& cliquer(const QString& texte) { return ajouter(Reponse::de(Sorte::Texte, texte)); }
    DemandesScriptees& cliquer(QMessageBox::StandardButton standard) {
        Reponse r = Reponse::de(Sorte::Standard);
        r.standard = standard;
        return ajouter(r);
    }
    DemandesScriptees& echapper() { return ajouter(Reponse::de(Sorte::Echap)); }
    // Answer of a text input, one line or several; nothing means Cancel.
    DemandesScriptees& saisir(std::optional<QString> texte) {
        Reponse r = Reponse::de(Sorte::Saisie);
        r.saisie = std::move(texte);
        return ajouter(r);
    }
    // The same, `pendant` done while the input is open (something else
    // happens while the user types).
    DemandesScriptees& saisir(std::optional<QString> texte, std::function<void()> pendant) {
        saisir(std::move(texte));
        reponses_.back().pendant = std::move(pendant);
        return *this;
    }
    // Answer of a choice in a list: the item (or typed text); nothing means Cancel.
    DemandesScriptees& selectionner(std::optional<QString> element) {
        Reponse r = Reponse::de(Sorte::Choix);
        r.saisie = std::move(element);
        return ajouter(r);
    }
    // Answer of a choice in a list: the item it offers first, as Return takes it.
    DemandesScriptees& selectionner_le_courant() {
        Reponse r = Reponse::de(Sorte::Choix);
        r.courant = true;
        return ajouter(r);
    }
    // Whether starting a program succeeds (it does unless told otherwise).
    void programmes_lances(bool reussite) { programme_reussi_ = reussite; }
    // Whether the system opens an address (it does unless told otherwise).
    void urls_ouvertes(std::function<bool(const QUrl&)> reussite) { url_ouverte_ = std::move(reussite); }
    // Answer of a file or folder chooser; the empty text means Cancel.
    DemandesScriptees& choisir(const QString& chemin) { return ajouter(Reponse::de(Sorte::Chemin, chemin)); }
    // Answers of the print dialog: confirm with output to a PDF file, or
    // cancel. `reglages` acts on the printer as the dialog would (another
    // paper, copies) before it is confirmed.
    DemandesScriptees& imprimer_vers(const QString& pdf, std::function<void(QPrinter&)> reglages = {}) {
        Reponse r = Reponse::de(Sorte::Impression, pdf);
        r.reglages = std::move(reglages);
        return ajouter(r);
    }
    DemandesScriptees& annuler_impression() { return ajouter(Reponse::de(Sorte::Impression)); }
    // Confirms the print dialog on the printer it opened with (a real queue).
    DemandesScriptees& imprimer_sur_l_imprimante(std::function<void(QPrinter&)> reglages = {}) {
        Reponse r = Reponse::de(Sorte::Impression);
        r.sur_l_imprimante = true;
        r.reglages = std::move(reglages);
        return ajouter(r);
    }
    // Answer of a modal run of one of our dialogs: `jouer` acts on it and
    // gives the result.
    DemandesScriptees& executer_avec(std::function<int(QDialog&)> jouer) {
        Reponse r = Reponse::de(Sorte::Dialogue);
        r.jouer = std::move(jouer);
        return ajouter(r);
    }

    const std::vector<Demande>& posees() const { return posees_; }
    // The message boxes asked, in order (copies: keep them by value).
    std::vector<app::Boite> boites() const {
        std::vector<app::Boite> b;
        for (const Demande& d : posees_) {
            if (d.genre == Demande::Genre::Boite) b.push_back(d.boite);
        }
        return b;
    }
    app::Boite boite_no(std::size_t i) const {
        const std::vector<app::Boite> b = boites();
        if (i >= b.size()) {
            ADD_FAILURE() << "pas de boîte no " << i;
            return {};
        }
        return b[i];
    }
    std::vector<QUrl> urls() const {
        std::vector<QUrl> u;
        for (const Demande& d : posees_) {
            if (d.genre == Demande::Genre::Url) u.push_back(d.url);
        }
        return u;
    }
    // The programs asked to start: path and arguments.
    std::vector<std::pair<QString, QStringList>> programmes() const {
        std::vector<std::pair<QString, QStringList>> p;
        for (const Demande& d : posees_) {
            if (d.genre == Demande::Genre::Programme) p.emplace_back(d.titre, d.elements);
        }
        return p;
    }
    bool reste_des_reponses() const { return !reponses_.empty(); }

    int boite(const app::Boite& b) override {
        Demande d{Demande::Genre::Boite, b, b.parent, b.titre, b.texte, {}, {}, {}};
        posees_.push_back(d);
        for (const QString& faute : lettres_fautives(b)) ADD_FAILURE() << faute.toStdString();
        for (const QString& faute : phrases::fautes_de_boite(b.titre, b.texte, b.texte_informatif))
            ADD_FAILURE() << faute.toStdString();
        const std::optional<Reponse> r = prendre(Sorte::Texte, Sorte::Standard, Sorte::Echap, b.titre);
        if (!r) return b.bouton_echappement();
        int i = -1;
        if (r->sorte == Sorte::Texte) i = b.position(r->texte);
        if (r->sorte == Sorte::Standard) i = b.position(r->standard);
        if (r->sorte == Sorte::Echap) return b.bouton_echappement();
        if (i < 0) ADD_FAILURE() << "bouton absent de la boîte « " << b.titre.toStdString() << " » : " << r->texte.toStdString();
        return i;
    }

    std::optional<QString> saisir_texte(QWidget* parent, const QString& titre, const QString& libelle,
                                        const QString&, QLineEdit::EchoMode) override {
        noter(Demande::Genre::Texte, parent, titre, libelle);
        const std::optional<Reponse> r = prendre(Sorte::Saisie, Sorte::Saisie, Sorte::Saisie, titre);
        if (r && r->pendant) r->pendant();
        return r ? r->saisie : std::nullopt;
    }
    std::optional<QString> saisir_texte_multiligne(QWidget* parent, const QString& titre, const QString& libelle,
                                                   const QString&) override {
        noter(Demande::Genre::TexteMultiligne, parent, titre, libelle);
        const std::optional<Reponse> r = prendre(Sorte::Saisie, Sorte::Saisie, Sorte::Saisie, titre);
        return r ? r->saisie : std::nullopt;
    }
    std::optional<QString> choisir_element(QWidget* parent, const QString& titre, const QString& libelle,
                                           const QStringList& elements, int courant, bool modifiable) override {
        noter(Demande::Genre::Choix, parent, titre, libelle);
        posees_.back().elements = elements;
        const std::optional<Reponse> r = prendre(Sorte::Choix, Sorte::Choix, Sorte::Choix, titre);
        if (r && r->courant && courant >= 0 && courant < elements.size()) return elements.at(courant);
        if (!r || !r->saisie) return std::nullopt;
        if (!modifiable && !elements.contains(*r->saisie)) {
            ADD_FAILURE() << "« " << r->saisie->toStdString() << " » n'est pas offert par « " << titre.toStdString() << " »";
            return std::nullopt;
        }
        return r->saisie;
    }
    QString fichier_a_ouvrir(QWidget* parent, const QString& titre, const QString& depart, const QString&) override {
        return chemin_choisi(Demande::Genre::FichierOuvrir, parent, titre, depart);
    }
    QString fichier_a_enregistrer(QWidget* parent, const QString& titre, const QString& depart,
                                  const QString&) override {
        return chemin_choisi(Demande::Genre::FichierEnregistrer, parent, titre, depart);
    }
    QString dossier(QWidget* parent, const QString& titre, const QString& depart) override {
        return chemin_choisi(Demande::Genre::Dossier, parent, titre, depart);
    }
    bool imprimer(QWidget* parent, QPrinter& imprimante) override {
        noter(Demande::Genre::Impression, parent, QStringLiteral("impression"), {});
        const std::optional<Reponse> r = prendre(Sorte::Impression, Sorte::Impression, Sorte::Impression, "impression");
        if (!r || (r->texte.isEmpty() && !r->sur_l_imprimante)) return false;
        if (!r->sur_l_imprimante) {
            imprimante.setOutputFormat(QPrinter::PdfFormat);
            imprimante.setOutputFileName(r->texte);
        }
        if (r->reglages) r->reglages(imprimante);
        return true;
    }
    int executer(QDialog& dialogue) override {
        noter(Demande::Genre::Dialogue, dialogue.parentWidget(), dialogue.windowTitle(), {});
        if (const auto* boite = qobject_cast<const QMessageBox*>(&dialogue)) {
            for (const QString& faute : lettres_fautives(*boite)) ADD_FAILURE() << faute.toStdString();
        }
        const std::optional<Reponse> r = prendre(Sorte::Dialogue, Sorte::Dialogue, Sorte::Dialogue, dialogue.windowTitle());
        return r ? r->jouer(dialogue) : QDialog::Rejected;
    }
    bool ouvrir_url(const QUrl& url) override {
        Demande d;
        d.genre = Demande::Genre::Url;
        d.url = url;
        posees_.push_back(d);
        return !url_ouverte_ || url_ouverte_(url);
    }
    bool lancer_programme(const QString& programme, const QStringList& arguments) override {
        noter(Demande::Genre::Programme, nullptr, programme, {});
        posees_.back().elements = arguments;
        return programme_reussi_;
    }

private:
    enum class Sorte { Texte, Standard, Echap, Saisie, Choix, Chemin, Impression, Dialogue };
    struct Reponse {
        Sorte sorte = Sorte::Echap;
        QString texte;
        QMessageBox::StandardButton standard = QMessageBox::NoButton;
        std::optional<QString> saisie;
        std::function<int(QDialog&)> jouer;
        std::function<void()> pendant;
        std::function<void(QPrinter&)> reglages;
        bool sur_l_imprimante = false;
        bool courant = false;

        static Reponse de(Sorte sorte, const QString& texte = {}) {
            Reponse r;
            r.sorte = sorte;
            r.texte = texte;
            return r;
        }
    };

    DemandesScriptees& ajouter(const Reponse& r) {
        reponses_.push_back(r);
        return *this;
    }
    void noter(Demande::Genre genre, QWidget* parent, const QString& titre, const QString& libelle) {
        Demande d;
        d.genre = genre;
        d.parent = parent;
        d.titre = titre;
        d.libelle = libelle;
        posees_.push_back(d);
    }
    std::optional<Reponse> prendre(Sorte a, Sorte b, Sorte c, const QString& titre) {
        if (reponses_.empty()) {
            ADD_FAILURE() << "demande imprévue : « " << titre.toStdString() << " »";
            return std::nullopt;
        }
        const Reponse r = reponses_.front();
        if (r.sorte != a && r.sorte != b && r.sorte != c) {
            ADD_FAILURE() << "la demande « " << titre.toStdString() << " » attendait une autre sorte de réponse";
            return std::nullopt;
        }
        reponses_.pop_front();
        return r;
    }
    QString chemin_choisi(Demande::Genre genre, QWidget* parent, const QString& titre, const QString& depart) {
        noter(genre, parent, titre, {});
        posees_.back().depart = depart;
        const std::optional<Reponse> r = prendre(Sorte::Chemin, Sorte::Chemin, Sorte::Chemin, titre);
        return r ? r->texte : QString();
    }

    std::deque<Reponse> reponses_;
    std::vector<Demande> posees_;
    bool programme_reussi_ = true;
    std::function<bool(const QUrl&)> url_ouverte_;
};

}  // namespace test
