/*
 * Learns through CUPS's IPP requests what became of a print job once it has been handed over.
 * Control runs in two steps around the sending: marquer notes the highest job number beforehand,
 * then constater looks for a higher one and follows it. Both reach CUPS through a
 * SystemeImpression, whose queries share demander and turn its answer into plain structures. An
 * unanswered question travels up as an empty optional, never as an error. The one shared state is
 * the pointer that lets another SystemeImpression stand in for the real one.
 */
#include "moteur/plateforme/impression.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPrinter>
#include <QThread>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace moteur::plateforme::impression {

namespace {

struct LibererIpp {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, LibererIpp>;

// The name is percent-encoded on the way in, so a space in it becomes %20. This URI only
// designates the queue inside the request; the connection itself is the default one passed to
// cupsDoRequest.
std::string adresse_file(const std::string& file) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     file.c_str());
    return uri;
}

// One request about `file` to the print system; nothing when it does not
// answer or refuses the question (a queue it does not know).
Ipp demander(ipp_t* requete, const std::string& file, std::initializer_list<const char*> attributs) {
    ippAddString(requete, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, adresse_file(file).c_str());
    // The "my-jobs" filter set in travaux is matched against this name.
    ippAddString(requete, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::vector<const char*> noms(attributs);
    ippAddStrings(requete, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(noms.size()),
                  nullptr, noms.data());
    // The request is the library's from here, answered or not.
    Ipp reponse(cupsDoRequest(CUPS_HTTP_DEFAULT, requete, "/"));
    // Codes 0 to 2 are successes that still carry an answer; IPP errors start at 0x0400.
    if (!reponse || ippGetStatusCode(reponse.get()) > IPP_STATUS_OK_CONFLICTING) return nullptr;
    return reponse;
}

std::string texte(ipp_attribute_t* attribut) {
    const char* valeur = attribut == nullptr ? nullptr : ippGetString(attribut, 0, nullptr);
    return valeur == nullptr ? std::string() : std::string(valeur);
}

EtatTravail etat_de(int etat) {
    switch (etat) {
        case IPP_JSTATE_HELD: return EtatTravail::retenu;
        case IPP_JSTATE_PROCESSING: return EtatTravail::en_cours;
        case IPP_JSTATE_STOPPED: return EtatTravail::arrete;
        case IPP_JSTATE_CANCELED: return EtatTravail::annule;
        case IPP_JSTATE_ABORTED: return EtatTravail::abandonne;
        case IPP_JSTATE_COMPLETED: return EtatTravail::termine;
        // Pending jobs land here, and so does any state not listed, which constater then keeps
        // following.
        default: return EtatTravail::en_attente;
    }
}

// The jobs of a Get-Jobs answer: one group of attributes each, parted by
// a separator without a name.
std::vector<Travail> lire_travaux(ipp_t* reponse) {
    std::vector<Travail> travaux;
    Travail courant;
    // An id still at 0 means nothing was collected, so the operation attributes ahead of the first
    // job add no entry. The reset keeps one job's message from passing to the next.
    const auto clore = [&] {
        if (courant.id > 0) travaux.push_back(courant);
        courant = Travail{};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(reponse); a != nullptr; a = ippNextAttribute(reponse)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetName(a) == nullptr) {
            clore();
            continue;
        }
        const std::string nom = ippGetName(a);
        if (nom == "job-id") courant.id = ippGetInteger(a, 0);
        if (nom == "job-state") courant.etat = etat_de(ippGetInteger(a, 0));
        if (nom == "job-printer-state-message") courant.message = texte(a);
    }
    // No separator follows the last job, so without this call it would be lost.
    clore();
    return travaux;
}

// This user's newest job numbered above `marque`; nullptr when there is none.
const Travail* plus_recent(const std::vector<Travail>& travaux, int marque) {
    // Points into `travaux`, so it is valid only as long as the caller's list. With a mark of 12
    // and jobs 14, 17 and 12, job 17 is chosen, whatever their order.
    const Travail* nouveau = nullptr;
    for (const Travail& t : travaux)
        if (t.id > marque && (nouveau == nullptr || t.id > nouveau->id)) nouveau = &t;
    return nouveau;
}

SystemeImpression systeme_reel;
SystemeImpression* en_place = nullptr;

}  // namespace

std::optional<std::string> SystemeImpression::file_de(const QPrinter& imprimante) {
    if (imprimante.outputFormat() != QPrinter::NativeFormat || !imprimante.outputFileName().isEmpty()) return std::nullopt;
    // An instance ("Bureau/recto-verso") prints on its queue.
    const std::string nom = imprimante.printerName().section(u'/', 0, 0).toStdString();
    if (nom.empty()) return std::nullopt;
    return nom;
}

std::optional<std::vector<Travail>> SystemeImpression::travaux(const std::string& file) {
    ipp_t* requete = ippNewRequest(IPP_OP_GET_JOBS);
    // By default IPP lists unfinished jobs only, and a job printed quickly would be missed.
    ippAddString(requete, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddBoolean(requete, IPP_TAG_OPERATION, "my-jobs", 1);
    const Ipp reponse = demander(requete, file, {"job-id", "job-state", "job-printer-state-message"});
    // Kept apart from an empty list, which means the system answered and has no jobs.
    if (!reponse) return std::nullopt;
    return lire_travaux(reponse.get());
}

std::optional<EtatFile> SystemeImpression::etat_file(const std::string& file) {
    const Ipp reponse = demander(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES), file,
                                 {"printer-is-accepting-jobs", "printer-state-message"});
    if (!reponse) return std::nullopt;
    ipp_attribute_t* accepte = ippFindAttribute(reponse.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // ippGetBoolean gives 0 for a missing attribute, which would pass for a closed queue.
    if (accepte == nullptr) return std::nullopt;
    return EtatFile{ippGetBoolean(accepte, 0) != 0,
                    texte(ippFindAttribute(reponse.get(), "printer-state-message", IPP_TAG_ZERO))};
}

void SystemeImpression::attendre(std::chrono::milliseconds duree) {
    QThread::msleep(static_cast<unsigned long>(duree.count()));
    // Clicks and keys wait, so the user cannot start another action while constater is still
    // running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

SystemeImpression& systeme() { return en_place != nullptr ? *en_place : systeme_reel; }

void installer_systeme(SystemeImpression* remplacant) { en_place = remplacant; }

std::optional<int> marquer(SystemeImpression& s, const std::string& file) {
    const std::optional<std::vector<Travail>> travaux = s.travaux(file);
    if (!travaux) return std::nullopt;
    // Stays 0 on a queue without jobs, so the first one numbered 1 or more counts as new.
    int plus_haut = 0;
    for (const Travail& t : *travaux) plus_haut = std::max(plus_haut, t.id);
    return plus_haut;
}

Constat constater(SystemeImpression& s, const std::string& file, const std::optional<int>& marque) {
    // Without a mark, old and new jobs cannot be told apart, so the loop is skipped. Otherwise
    // eight questions leave at most seven pauses of 200 ms, 1.4 seconds in all besides the
    // answers.
    for (int question = 1; marque; ++question) {
        const std::optional<std::vector<Travail>> travaux = s.travaux(file);
        const Travail* nouveau = travaux ? plus_recent(*travaux, *marque) : nullptr;
        if (nouveau == nullptr) break;
        if (nouveau->etat == EtatTravail::annule) return {Issue::annulee, nouveau->message};
        if (nouveau->etat == EtatTravail::abandonne) return {Issue::abandonnee, nouveau->message};
        const bool en_route = nouveau->etat == EtatTravail::en_attente || nouveau->etat == EtatTravail::en_cours;
        // A held, stopped or completed job is accepted at once, without a further question.
        if (!en_route || question >= QUESTIONS_SUIVI) return {Issue::acceptee, {}};
        s.attendre(PAUSE_SUIVI);
    }
    // No new job: refused on arrival when the queue takes none. A queue that
    // takes jobs may have printed and forgotten it already: nothing is claimed.
    const std::optional<EtatFile> etat = s.etat_file(file);
    if (etat && !etat->accepte) return {Issue::file_fermee, etat->message};
    return {};
}

// False covers an unknown outcome too, so it does not prove that the job printed.
bool refusee(const Constat& c) {
    return c.issue == Issue::file_fermee || c.issue == Issue::annulee || c.issue == Issue::abandonnee;
}

}  // namespace moteur::plateforme::impression
