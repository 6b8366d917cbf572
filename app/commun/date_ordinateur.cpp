/*
 * Weighs the computer's clock before an act that takes its date. accepter gets a doubt, or none,
 * from the engine, has it put into a text of three paragraphs (the gap between the clock and the
 * base's trace, what the act would do with a wrong date, how to correct it), and asks the user.
 * Once the act may go on, the clock's day is noted on the same connection.
 */
#include "date_ordinateur.h"

#include "action.h"
#include "demandes.h"
#include "libelles.h"
#include "widgets_dates.h"

#include "moteur/documents/vraisemblance.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>

namespace app::date_ordinateur {

namespace {

namespace vraisemblance = moteur::vraisemblance;
using Sorte = vraisemblance::Trace::Sorte;

QString tr(const char* texte) { return QCoreApplication::translate("app::date_ordinateur", texte); }

// The base's trace as the sentence names it.
QString trace_en_mots(const vraisemblance::Trace& t) {
    const QString jour = widgets_dates::en_lettres(t.jour);
    switch (t.sorte) {
    case Sorte::emission:
        // The three values go in with one call to arg, so a "%" sign in a document's number is not
        // taken for a place to fill.
        return tr("la %1 %2, émise le %3")
            .arg(libelles::type_document(t.type_doc).toLower(), QString::fromStdString(t.numero), jour);
    case Sorte::fermeture: return tr("une année fermée le %1").arg(jour);
    case Sorte::configuration: return tr("la mise en place de l'entreprise dans Zelo, le %1").arg(jour);
    case Sorte::acceptation: return tr("votre dernière opération dans Zelo, le %1").arg(jour);
    }
    return jour;
}

QString consequence(Acte acte) {
    switch (acte) {
    case Acte::emission:
        return tr("Un document émis garde pour de bon sa date, et son numéro prend l'année de cette date : une date "
                  "fausse ne se corrige plus ensuite.");
    case Acte::paiement: return tr("La date proposée pour le paiement est celle de l'ordinateur.");
    case Acte::recurrence:
        return tr("La facture récurrente prendrait la date du jour selon l'ordinateur, et sa prochaine date serait "
                  "calculée à partir de celle-ci.");
    case Acte::fermeture:
        return tr("La fermeture prend la date de l'ordinateur, et une année fermée ne se modifie plus.");
    }
    return {};
}

QString texte(const vraisemblance::HorlogeDouteuse& d, Acte acte) {
    // The number of years is written out in the sentence, so a change of the constant stops the
    // build until the words follow.
    static_assert(vraisemblance::ANNEES_SANS_TRACE == 2, "the sentence says « deux ans »");
    const QString aujourdhui = widgets_dates::en_lettres(d.aujourdhui);
    const QString trace = trace_en_mots(d.trace);
    // With a trace of March 12, a clock at March 3 falls in the first case, which calls the clock
    // wrong; the other case, a clock far ahead, leaves room for a long absence.
    const QString ecart =
        d.sens == vraisemblance::HorlogeDouteuse::Sens::avant
            ? tr("L'ordinateur indique que nous sommes le %1, mais vos données portent une date plus récente : %2. "
                 "La date de l'ordinateur est sûrement fausse.")
                  .arg(aujourdhui, trace)
            : tr("L'ordinateur indique que nous sommes le %1, plus de deux ans après la date la plus récente de vos "
                 "données : %2. Si vous n'avez pas utilisé Zelo depuis, c'est normal; sinon, la date de "
                 "l'ordinateur est sans doute fausse.")
                  .arg(aujourdhui, trace);
    return ecart + QStringLiteral("\n\n") + consequence(acte) + QStringLiteral("\n\n") +
           tr("Si la date est fausse : annulez, corrigez la date et l'heure de l'ordinateur, puis recommencez. Si "
              "elle est juste, continuez.");
}

}  // namespace

bool accepter(QWidget* parent, moteur::bd::Connexion& conn, Acte acte) {
    if (conn.consultation() || moteur::chemins::est_demo()) return true;
    const std::optional<vraisemblance::HorlogeDouteuse> doute = vraisemblance::horloge_douteuse(conn);
    // Only Yes goes on: "Annuler" is the No button and also the default, and a box left without a
    // choice gives NoButton, so both end the act before anything is noted.
    if (doute && question(parent, tr("Date de l'ordinateur"), texte(*doute, acte),
                          {tr("Continuer quand même"), tr("Annuler")}, QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    // The day goes on record, the user's word when asked: a clock put back
    // a little after it is asked about too. A failure to note it only means
    // being asked again.
    try {
        // The note is committed here, apart from the act that follows, so accepter belongs before
        // the act's first write.
        if (vraisemblance::noter_horloge_acceptee(conn)) conn.commit();
    } catch (const std::exception&) {
        detail::annuler_action(conn);
    }
    return true;
}

}  // namespace app::date_ordinateur
