/*
 * Turns a company's document counts into short phrases, handing `nombre_de` the singular and
 * plural of each kind.
 */
#include "decompte.h"

#include "app/commun/pluriel.h"

#include "moteur/demarrage/demarrage.h"

#include <QCoreApplication>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

}  // namespace

QStringList decompte_en_mots(const moteur::demarrage::DecompteDocuments& d) {
    QStringList parties{nombre_de(d.factures, tr_("facture"), tr_("factures"))};
    // From here a zero count adds nothing: 0 invoices and 2 quotes give two entries, the invoices
    // one first.
    if (d.notes_credit != 0) parties << nombre_de(d.notes_credit, tr_("note de crédit"), tr_("notes de crédit"));
    if (d.soumissions != 0) parties << nombre_de(d.soumissions, tr_("soumission"), tr_("soumissions"));
    if (d.brouillons != 0) parties << nombre_de(d.brouillons, tr_("brouillon"), tr_("brouillons"));
    return parties;
}

}  // namespace app::demarrage
