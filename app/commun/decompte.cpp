/*
 * Puts a company's document counts into words, one part for each kind, then joins the parts into a
 * phrase.
 */
#include "app/commun/decompte.h"

#include "app/commun/pluriel.h"

#include "moteur/stockage/decompte.h"

#include <QCoreApplication>

namespace app {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("decompte", texte); }

}  // namespace

QStringList decompte_en_mots(const moteur::decompte::DecompteDocuments& d) {
    // Invoices are named even at zero, so the list is never empty and the phrase has at least one
    // part; the other kinds come in only when counted.
    QStringList parties{nombre_de(d.factures, tr_("facture"), tr_("factures"))};
    if (d.notes_credit != 0) parties << nombre_de(d.notes_credit, tr_("note de crédit"), tr_("notes de crédit"));
    if (d.soumissions != 0) parties << nombre_de(d.soumissions, tr_("soumission"), tr_("soumissions"));
    if (d.brouillons != 0) parties << nombre_de(d.brouillons, tr_("brouillon"), tr_("brouillons"));
    return parties;
}

QString decompte_en_phrase(const moteur::decompte::DecompteDocuments& d) { return enumerer(decompte_en_mots(d)); }

}  // namespace app
