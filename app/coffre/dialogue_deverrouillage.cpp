#include "dialogue_deverrouillage.h"

#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/securite/coffre.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace app::coffre {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("coffre", texte); }

constexpr int ATTENTE_MAX_S = 30;

void attendre_en_vivant(DialogueDeverrouillage&, int secondes) {
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < static_cast<qint64>(secondes) * 1000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

// The text of a field as UTF-8, for the engine; the caller wipes it.
std::string secret_de(const QString& texte) {
    const QByteArray octets = texte.toUtf8();
    return std::string(octets.constData(), static_cast<std::size_t>(octets.size()));
}

}  // namespace

DialogueDeverrouillage::Attente& DialogueDeverrouillage::attente() {
    static Attente a = attendre_en_vivant;
    return a;
}

int DialogueDeverrouillage::attente_pour(int echecs) {
    if (echecs >= 5) return ATTENTE_MAX_S;
    return std::min(1 << std::max(echecs, 0), ATTENTE_MAX_S);
}

DialogueDeverrouillage::DialogueDeverrouillage(QWidget* parent) : QDialog(parent) {
    style::agrandissable(this);
    setObjectName(QStringLiteral("deverrouillage"));
    auto* lay = new QVBoxLayout(this);
    lbl_entreprise = new QLabel(this);
    lbl_entreprise->setObjectName(QStringLiteral("lbl_entreprise"));
    // A name read from a file: shown as text, never as markup.
    lbl_entreprise->setTextFormat(Qt::PlainText);
    lbl_entreprise->setWordWrap(true);
    lbl_entreprise->setStyleSheet(QStringLiteral("font-weight:600"));
    lay->addWidget(lbl_entreprise);
    lbl_message = new QLabel(tr_("🔐 Vos données sont protégées par votre mot de passe."), this);
    lbl_message->setObjectName(QStringLiteral("lbl_message"));
    lbl_message->setWordWrap(true);
    lay->addWidget(lbl_message);
    auto* formulaire = new QFormLayout;
    mdp = new QLineEdit(this);
    mdp->setObjectName(QStringLiteral("mdp"));
    mdp->setEchoMode(QLineEdit::Password);
    secours = new QLineEdit(this);
    secours->setObjectName(QStringLiteral("secours"));
    secours->setPlaceholderText(tr_("XXXX-XXXX-… (votre feuille imprimée)"));
    // The placeholder and a whole key stay readable.
    secours->setMinimumWidth(secours->fontMetrics().horizontalAdvance(secours->placeholderText()) + 24);
    lbl_sec = new QLabel(tr_("…ou clé de secours"), this);
    formulaire->addRow(tr_("Mot de passe"), mdp);
    formulaire->addRow(lbl_sec, secours);
    lay->addLayout(formulaire);
    lbl_etat = new QLabel(this);
    lbl_etat->setObjectName(QStringLiteral("lbl_etat"));
    lbl_etat->setStyleSheet(QStringLiteral("color:#B42318"));
    lbl_etat->setWordWrap(true);
    lay->addWidget(lbl_etat);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch(1);
    b_ouvrir = style::primaire(new QPushButton(tr_("Ouvrir"), this));
    b_ouvrir->setObjectName(QStringLiteral("b_ouvrir"));
    // Ouvrir is what Enter means here; Quitter, once the user reaches it,
    // answers Enter itself.
    b_ouvrir->setDefault(true);
    auto* b_quitter = new QPushButton(tr_("Quitter"), this);
    b_quitter->setObjectName(QStringLiteral("b_quitter"));
    rangee->addWidget(b_ouvrir);
    rangee->addWidget(b_quitter);
    lay->addLayout(rangee);
    essai = [](std::optional<std::string_view> m, std::optional<std::string_view> k) {
        return moteur::coffre::deverrouiller(m, k);
    };
    apres_refus = tr_("L'échec est noté au journal.");
    connect(b_ouvrir, &QPushButton::clicked, this, garde([this] { _essayer(); }));
    connect(b_quitter, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field is taken there, so the dialog's default button does
    // not make a second attempt of the same key press.
    mdp->installEventFilter(this);
    secours->installEventFilter(this);
    nommer(QString::fromStdString(moteur::coffre::entreprise_du_coffre().value_or(std::string())));
}

void DialogueDeverrouillage::nommer(const QString& entreprise) {
    const QString titre = tr_("Zelo — coffre verrouillé");
    setWindowTitle(entreprise.isEmpty() ? titre : tr_("Zelo — %1 — coffre verrouillé").arg(entreprise));
    lbl_entreprise->setText(tr_("Entreprise : %1").arg(entreprise));
    lbl_entreprise->setVisible(!entreprise.isEmpty());
}

bool DialogueDeverrouillage::eventFilter(QObject* obj, QEvent* ev) {
    if ((obj == mdp || obj == secours) && ev->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(ev)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            sous_filet([this] { _essayer(); });
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

DialogueDeverrouillage::~DialogueDeverrouillage() {
    // The typed secrets do not outlive the dialog in its fields.
    mdp->clear();
    secours->clear();
}

void DialogueDeverrouillage::_essayer() {
    // A wait under way: Enter in a field starts nothing.
    if (!b_ouvrir->isEnabled()) return;
    std::string mot = secret_de(mdp->text());
    std::string cle_secours = secret_de(secours->text().trimmed());
    if (mot.empty() && cle_secours.empty()) {
        // Nothing was tried: no refusal to count, nothing for the journal.
        lbl_etat->setText(tr_("Tapez votre mot de passe ou votre clé de secours."));
        return;
    }
    std::optional<std::string> trouvee;
    try {
        // Each secret alone, so the dialog knows which one opened, and the
        // one the user means first: the recovery key when its field holds
        // one of its shape (the password field may still hold a password
        // refused before, which is not tried again for nothing), else the
        // password. The first that opens ends the attempt. A password
        // envelope found damaged still lets a recovery key typed beside it
        // open; the damage is said when nothing opened.
        std::exception_ptr abime;
        const auto par_mot = [&]() -> std::optional<std::string> {
            if (mot.empty()) return std::nullopt;
            try {
                return essai(mot, std::nullopt);
            } catch (const moteur::ErreurValidation&) {
                if (cle_secours.empty()) throw;
                abime = std::current_exception();
                return std::nullopt;
            }
        };
        const auto par_cle = [&]() -> std::optional<std::string> {
            return cle_secours.empty() ? std::nullopt : essai(std::nullopt, cle_secours);
        };
        if (moteur::coffre::forme_de_cle_secours(cle_secours)) {
            trouvee = par_cle();
            par_secours = trouvee.has_value();
            if (!trouvee) trouvee = par_mot();
        } else {
            trouvee = par_mot();
            if (!trouvee) {
                trouvee = par_cle();
                par_secours = trouvee.has_value();
            }
        }
        if (!trouvee && abime) std::rethrow_exception(abime);
    } catch (...) {
        moteur::coffre::effacer_texte(mot);
        moteur::coffre::effacer_texte(cle_secours);
        throw;
    }
    moteur::coffre::effacer_texte(mot);
    moteur::coffre::effacer_texte(cle_secours);
    if (refus) {
        reject();
        return;
    }
    if (trouvee) {
        cle = std::move(trouvee);
        mdp->clear();
        secours->clear();
        accept();
        return;
    }
    refuser();
}

namespace {
// What a refusal adds when the journal knows a password change the vault
// file does not: the file was perhaps put back, and the old password opens it.
QString indice_mot_de_passe() {
    const std::optional<std::string> le = moteur::coffre::changement_inconnu_du_coffre();
    if (!le) return {};
    return QStringLiteral("\n") +
           tr_("Le journal note un changement de mot de passe le %1 que le fichier du coffre ne connaît pas : ce "
               "fichier a peut-être été remis en arrière. Essayez votre ancien mot de passe, ou votre clé de secours.")
               .arg(QString::fromStdString(*le));
}
}  // namespace

void DialogueDeverrouillage::refuser() {
    ++_echecs;
    const QString indice = indice_mot_de_passe();
    const int secondes = attente_pour(_echecs);
    // The rank of this refusal, which sets the wait.
    lbl_etat->setText(tr_("Mot de passe ou clé refusé (%1 refus) — réessai dans %2 s. %3")
                          .arg(rang(_echecs))
                          .arg(secondes)
                          .arg(apres_refus) +
                      indice);
    b_ouvrir->setEnabled(false);
    // Laid out first: the window grows to its message before it is painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    repaint();
    attente()(*this, secondes);
    b_ouvrir->setEnabled(true);
    // The wait is over: the message no longer counts down.
    lbl_etat->setText(
        tr_("Mot de passe ou clé refusé (%1 refus) — vous pouvez réessayer. %2").arg(rang(_echecs)).arg(apres_refus) +
        indice);
}

std::optional<std::string> DialogueDeverrouillage::demander(QWidget* parent, bool* par_secours) {
    if (!moteur::coffre::actif()) {
        critique(parent, QStringLiteral("Zelo"),
                 QStringLiteral("La base est chiffrée mais le fichier coffre.json est introuvable.\n"
                                "Restaurez une sauvegarde complète (dossier Configuration inclus) — sans lui, même le "
                                "bon mot de passe ne peut rien."));
        return std::nullopt;
    }
    DialogueDeverrouillage dialogue(parent);
    if (demandes().executer(dialogue) != QDialog::Accepted) return std::nullopt;
    if (par_secours) *par_secours = dialogue.par_secours;
    return std::move(dialogue.cle);
}

}  // namespace app::coffre
