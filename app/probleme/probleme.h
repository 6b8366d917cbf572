#pragma once
// The « ✉ Un problème? » box. The program does the work for a user in
// trouble: it photographs the window, collects the version, the system and
// the end of the error log, writes everything into a folder, opens it and
// prepares the e-mail; the user only drags the files into the message.
// Nothing leaves the computer without the user seeing it first. Its parts:
// the window and its preview (probleme.cpp), the report text and its
// deliveries (probleme_rapport.cpp), the attachments (probleme_pieces.cpp).

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

#include <QCoreApplication>
#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QFile;
class QLineEdit;
class QTextEdit;

namespace app::probleme {

// The support address that receives the reports.
extern const char* const DESTINATAIRE;
// How to take a screenshot by hand (rich text).
extern const char* const COMMENT_CAPTURE;

// The Internet probe's only destination: a public DNS resolver, port 53,
// reached by its address (no name look-up).
struct Sonde {
    const char* adresse;
    unsigned short port;
};
extern const Sonde SONDE_INTERNET;
// The longest wait of the probe.
inline constexpr int DELAI_SONDE_MS = 1500;

// Whether the workstation reaches the Internet. The real probe opens one TCP
// connection on a worker thread and waits for it at most DELAI_SONDE_MS;
// tests put their own answer.
using SondeInternet = std::function<bool()>;
SondeInternet& sonde_internet();
bool sonder_internet();

// The last `nb` lines of the error log, or a notice in brackets. Never fails.
QString _lignes_du_log(int nb = 40);
// The technical sheet: version, system, date, workstation, finished training
// modules (read through `conn` when given) and the Internet probe.
QString _fiche_technique(moteur::bd::Connexion* conn = nullptr);

// The report folder, made when missing.
std::filesystem::path dossier_rapports();
// A new file in `dossier`, named `prefixe`, the time to the second and
// `extension`; a name already taken gets "_2", "_3"…, so an earlier report is
// never replaced. Opened for writing; nothing when no file could be made.
std::unique_ptr<QFile> nouveau_fichier(const std::filesystem::path& dossier, const QString& prefixe,
                                       const QString& extension);

class DialogueProbleme : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DialogueProbleme)
public:
    DialogueProbleme(QWidget* parent = nullptr, moteur::bd::Connexion* conn = nullptr,
                     QWidget* fenetre_a_photographier = nullptr);

    moteur::bd::Connexion* conn;
    // The window to photograph.
    QWidget* _cible;
    // The latest screenshot taken by a delivery.
    std::optional<std::filesystem::path> _capture;

    QLineEdit* sujet = nullptr;
    QLineEdit* courriel = nullptr;
    QTextEdit* details = nullptr;
    QCheckBox* cb_capture = nullptr;
    QCheckBox* cb_log = nullptr;

    // What will be sent, before anything leaves: the text and the photo.
    void _voir_contenu();
    // Saves a PNG of the target in the report folder; its path, or nothing.
    std::optional<std::filesystem::path> photographier();
    // The report body, without the reply line.
    QString texte_courriel();
    // Delivers the report: "courriel", "fichier" or "copier".
    void _preparer(const QString& mode = QStringLiteral("courriel"));

private:
    // The end messages of the three ways, by what really happened: whether
    // the report was written, the mail program and the folder opened.
    void annoncer_copie(const std::optional<std::filesystem::path>& fichier);
    void annoncer_fichier(const std::optional<std::filesystem::path>& fichier, bool dossier_ouvert);
    // `objet` is the message's subject: with no mail program, the user writes it.
    void annoncer_courriel(const std::optional<std::filesystem::path>& fichier,
                           const std::vector<std::filesystem::path>& joints, const QString& objet,
                           bool courriel_ouvert, bool dossier_ouvert);
};

}  // namespace app::probleme
