/*
 * Builds the HTML of a printed document from a PageDocument. assembler joins the pieces in page
 * order, and each optional piece comes from a helper that returns an empty string when it does not
 * apply, so the conditions stay out of the layout. _e prepares plain text for the markup and
 * chiffre prints amounts, while the logo arrives as ready markup. The HTML is written for Qt's
 * text engine, which explains the tables and attributes used in place of modern CSS.
 */
#include "page_document.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/polices.h"

#include <QCoreApplication>

namespace app::apercu {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("app::apercu", texte); }

QString q(const std::string& texte) { return QString::fromStdString(texte); }

// assembler places this band at both the top and the bottom of the page. The emoji is added
// outside tr, so translations carry only the words.
QString bande_demo(bool demo) {
    if (!demo) return {};
    return QStringLiteral(
               "<div style='background:#FEF3C7;border:2px solid #F59E0B;color:#92400E;text-align:center;"
               "font-weight:bold;font-size:12pt;padding:6px'>") +
           QString::fromUtf8("🎭 ") + tr("DÉMONSTRATION — document fictif, ne pas envoyer") + QStringLiteral("</div>");
}

// A framed stamp at the right of the page. The text engine draws no border
// around a span: the frame is that of a one-cell table.
QString cachet(const QString& texte, const char* couleur) {
    const QString c = QString::fromLatin1(couleur);
    return QStringLiteral("<table align='right' cellspacing='0' cellpadding='5' border='2' style='border-style:solid;"
                          "border-color:") +
           c + QStringLiteral("'><tr><td style='color:") + c + QStringLiteral(";font-weight:bold;font-size:11pt'>") +
           texte + QStringLiteral("</td></tr></table>");
}

// At most one of these stamps appears, and a credit wins over a payment: an invoice both paid and
// credited reads "CRÉDITÉE".
QString tampon(const PageDocument& p) {
    if (p.creditee) return cachet(tr("CRÉDITÉE"), "#475569");
    if (!p.payee) return {};
    QString t = tr("PAYÉE");
    // payee is an optional inside an optional. Outer empty: not paid, no stamp. Inner empty or
    // blank: paid without a date, "PAYÉE" alone. Otherwise the date follows, as in "PAYÉE le
    // 2025-03-01".
    if (*p.payee && !(*p.payee)->empty()) t += tr(" le ") + q(**p.payee);
    return cachet(t, "#067647");
}

QString marque_brouillon(const PageDocument& p) {
    if (!p.brouillon) return {};
    return cachet(tr("BROUILLON — document non émis"), "#B42318");
}

// This helper, banniere and logo_gauche share out position_logo so that a logo prints exactly
// once. "banniere" and "gauche" have their own helper; "centre" is centred here and any other
// value goes to the right, so an unknown position does not lose the logo.
QString logo_aligne(const PageDocument& p) {
    if (p.logo.isEmpty() || p.position_logo == "gauche" || p.position_logo == "banniere") return {};
    const QString cote = p.position_logo == "centre" ? QStringLiteral("center") : QStringLiteral("right");
    return QStringLiteral("<div align='") + cote + QStringLiteral("'>") + p.logo + QStringLiteral("</div>");
}

QString banniere(const PageDocument& p) {
    if (p.logo.isEmpty() || p.position_logo != "banniere") return {};
    // Centred when it keeps its height rather than span the page.
    return QStringLiteral("<div align='center'>") + p.logo + QStringLiteral("</div>");
}

// Unlike the other two positions, which sit above the header table, this one goes inside its left
// cell, just over the issuer's name.
QString logo_gauche(const PageDocument& p) {
    if (p.logo.isEmpty() || p.position_logo != "gauche") return {};
    return p.logo + QStringLiteral("<br>");
}

QString nom_emetteur(const PageDocument& p) {
    if (!p.nom_emetteur_visible) return {};
    return QStringLiteral("<b style=\"font-size:14pt\">") + _e(p.nom_emetteur) + QStringLiteral("</b>");
}

// A label and its value never part at the end of a line: a tax number or a
// phone number cut in two is misread.
QString insecable(const QString& texte) {
    QString t = texte;
    // Must run after _e, as numeros_taxes does: escaping afterwards would turn "&nbsp;" into
    // "&amp;nbsp;" and print it literally. The text must hold no tag with attributes, since the
    // spaces inside the tag would be replaced too.
    return t.replace(u' ', QStringLiteral("&nbsp;"));
}

// The TPS number decides for both: without it the TVQ number is not printed either. The ordinary
// spaces around the middle "&nbsp;" are where the line may break, between the two numbers and not
// within one.
QString numeros_taxes(const PageDocument& p) {
    if (!p.no_tps || p.no_tps->empty()) return {};
    return insecable(tr("TPS : ") + _e(*p.no_tps)) + QStringLiteral(" &nbsp; ") + insecable(tr("TVQ : ") + _e(p.no_tvq));
}

QString bloc_livraison(const PageDocument& p) {
    if (!p.livraison) return {};
    const Livraison& l = *p.livraison;
    QString b = QStringLiteral("<p><b>") + tr("Livré à :") + QStringLiteral("</b><br>") + _e(l.nom);
    if (!l.adresse.empty()) b += QStringLiteral("<br>") + _e(l.adresse);
    // The delivery note is printed only along with a delivery mode, as they share one line; a note
    // without a mode does not appear.
    if (!l.mode.empty()) {
        b += QStringLiteral("<br><span style='color:#475569'>") + tr("Livraison : ") + _e(l.mode);
        if (!l.note.empty()) b += QString::fromUtf8(" — ") + _e(l.note);
        b += QStringLiteral("</span>");
    }
    return b + QStringLiteral("</p>");
}

// A cell of figures: padded like the description beside it, never wrapped.
const QString CHIFFRE = QStringLiteral("padding:6px 8px;white-space:nowrap");

QString rangee_ligne(const LigneImprimee& l) {
    // A comment line spans the four columns and shows only its description: its quantity, price
    // and amount are ignored.
    if (l.commentaire)
        return QStringLiteral("<tr><td colspan='4' style='padding:6px 8px;color:#475569;font-style:italic'>") +
               _e(l.description) + QStringLiteral("</td></tr>");
    // Every cell of the row has the same padding, so its figures stand level
    // with its description and a page break never parts them.
    const QString chiffres = QStringLiteral("</td><td align='right' style='") + CHIFFRE + QStringLiteral("'>");
    // The unit price takes its form from texte_prix, whereas the line's amount goes through
    // chiffre and is rounded to two decimals.
    return QStringLiteral("<tr><td style='padding:6px 8px'>") + _e(l.description) + chiffres + _e(l.quantite) +
           chiffres + q(moteur::nombres_qc::texte_prix(l.prix)) + chiffres + chiffre(l.montant) + QStringLiteral("</td></tr>");
}

// The label spans the first three columns so that the tax stands under the amounts. The rate is
// printed as received, with only the percent sign added.
QString rangee_taxe(const TaxeImprimee& t) {
    QString r = QStringLiteral("<tr><td colspan='3' align='right'>") + _e(t.code) + QStringLiteral(" (") +
                _e(t.taux) + QStringLiteral(" %)");
    if (t.estimee) r += QStringLiteral(" <span style='color:#94A3B8;font-size:8pt'>") + tr("estimée") + QStringLiteral("</span>");
    return r + QStringLiteral("</td><td align='right'>") + chiffre(t.montant) + QStringLiteral("</td></tr>");
}

// Under the total of a credited or overpaid invoice, in the totals' own
// columns: what its credit notes and the payments took off, and what is left
// or owed back.
QString reglement(const PageDocument& p) {
    // Without a credit note, a balance of zero or more adds nothing under the total. An invoice of
    // 100 with 40 paid and 60 left shows no payment row; the same invoice with 125 paid, a balance
    // of -25, does.
    if (p.credits.empty() && p.solde >= moteur::Decimal()) return {};
    const auto rangee = [](const QString& libelle, const QString& montant) {
        return QStringLiteral("\n<tr><td colspan='3' align='right'>") + libelle +
               QStringLiteral("</td><td align='right' style='white-space:nowrap'>") + montant + QStringLiteral("</td></tr>");
    };
    QString t;
    // Credits and payments are printed with their sign reversed, so they read as deductions from
    // the total above. The balance below is taken from p.solde, not summed from these rows.
    for (const DocumentNomme& c : p.credits)
        t += rangee(tr("Note de crédit ") + _e(c.numero) + tr(" du ") + _e(c.date), chiffre(-c.total));
    if (!p.paye.est_zero()) t += rangee(tr("Paiements reçus"), chiffre(-p.paye));
    // Strictly below zero: a balance of exactly zero is still labelled "Solde". A negative one
    // changes label and sign together, so -25 prints as 25 to be refunded.
    const bool rembourser = p.solde < moteur::Decimal();
    return t + rangee(QStringLiteral("<b>") + (rembourser ? tr("À rembourser au client") : tr("Solde")) +
                          QStringLiteral("</b>"),
                      QStringLiteral("<b>") + chiffre(rembourser ? -p.solde : p.solde) + QStringLiteral(" $</b>"));
}

// The description takes 60 % of the width and the figures never wrap: four
// columns left for the text engine to share came out a pixel wider than the
// page at one width in two (a horizontal scroll bar under the preview), and
// a figure squeezed narrower than itself broke in the middle ("Montan t").
QString tableau_lignes(const PageDocument& p) {
    QString t = QStringLiteral(
                    "\n<table width=\"100%\" cellspacing=\"0\" style=\"border-collapse:collapse\">\n"
                    "<thead><tr style=\"background:#F8FAFC\">\n<th align=\"left\" width=\"60%\" "
                    "style=\"padding:6px 8px\">") +
                tr("Description") + QStringLiteral("</th>\n<th align=\"right\" style=\"") + CHIFFRE + QStringLiteral("\">") +
                tr("Qté") + QStringLiteral("</th><th align=\"right\" style=\"") + CHIFFRE + QStringLiteral("\">") +
                tr("Prix") + QStringLiteral("</th>\n<th align=\"right\" style=\"") + CHIFFRE + QStringLiteral("\">") +
                tr("Montant") +
                QStringLiteral("</th></tr></thead>");
    // The lines keep the order of p.lignes, and comment lines stand among them where they were
    // entered in that list.
    for (const LigneImprimee& l : p.lignes) t += rangee_ligne(l);
    if (p.exemption)
        t += QStringLiteral("<tr><td colspan='4' align='right'><i>") + _e(*p.exemption) + QStringLiteral("</i></td></tr>");
    t += QStringLiteral(
             "\n<tr><td colspan=\"4\"><hr style=\"border:none;border-top:1px solid #E3E7EE\">\n</td></tr>\n"
             "<tr><td colspan=\"3\" align=\"right\" style=\"font-size:11pt\"><b>") +
         tr("Sous-total") + QStringLiteral("</b></td>\n<td align=\"right\" style=\"font-size:11pt;white-space:nowrap\"><b>") +
         chiffre(p.sous_total) + QStringLiteral("</b></td></tr>");
    for (const TaxeImprimee& x : p.taxes) t += rangee_taxe(x);
    // A refusal takes the place of the total: the subtotal and any taxes stay, but neither the
    // TOTAL row nor the settlement rows follow. The table has to be closed here, because this
    // return skips the ending below.
    if (p.refus) {
        return t + QStringLiteral("\n<tr><td colspan=\"4\" align=\"right\" style=\"color:#B42318\">") +
               _e(*p.refus) + QStringLiteral("</td></tr>\n</table>");
    }
    // reglement returns bare rows, so it must be added before the closing table tag; its rows then
    // share the columns of the total.
    return t + QStringLiteral("\n<tr><td colspan=\"3\" align=\"right\" style=\"font-size:13pt\"><b>") + tr("TOTAL") +
           QStringLiteral("</b></td>\n<td align=\"right\" style=\"font-size:13pt;white-space:nowrap\"><b>") +
           chiffre(p.total) + QStringLiteral(" $</b></td></tr>") + reglement(p) + QStringLiteral("\n</table>");
}

QString facture_creditee(const PageDocument& p) {
    if (!p.facture_creditee) return {};
    return QStringLiteral("<br>") + tr("Note de crédit sur la facture ") + _e(p.facture_creditee->numero) + tr(" du ") +
           _e(p.facture_creditee->date);
}

QString note_client(const PageDocument& p) {
    if (p.note_client.empty()) return {};
    return QStringLiteral("<p style='font-style:italic;color:#475569'>") + _e(p.note_client) + QStringLiteral("</p>");
}

QString signature(const PageDocument& p) {
    if (!p.signature) return {};
    // The blanks to sign and date on are plain underscores, so their length follows the font in
    // use.
    return QStringLiteral("<table width='100%' style='margin-top:30px'><tr><td>") + tr("Signature du client : ") +
           QString(31, u'_') + QStringLiteral("</td><td align='right'>") + tr("Date : ") + QString(16, u'_') +
           QStringLiteral("</td></tr></table>");
}

QString pied(const PageDocument& p) {
    QString b;
    // The "Conditions : " label is added only when there are conditions; otherwise it would make
    // the text non-empty and print a label alone. Escaping waits for the loop, so each text goes
    // through _e once.
    for (const QString& texte : {p.conditions.empty() ? QString() : tr("Conditions : ") + q(p.conditions),
                                 q(p.instructions), q(p.texte_pied)})
        if (!texte.isEmpty()) b += QStringLiteral("<p>") + _e(texte) + QStringLiteral("</p>");
    return b;
}

}  // namespace

// Here and in the two functions below, an unrecognised type is treated as an invoice. A new kind
// of document needs a case in all three, or its page would carry an invoice's wording.
QString destinataire(const std::string& type_doc) {
    if (type_doc == "soumission") return tr("Soumission pour :");
    if (type_doc == "note_credit") return tr("Crédité à :");
    return tr("Facturé à :");
}

QString titre_document(const std::string& type_doc) {
    if (type_doc == "soumission") return tr("SOUMISSION");
    if (type_doc == "note_credit") return tr("NOTE DE CRÉDIT");
    return tr("FACTURE");
}

QString nom_type(const std::string& type_doc) {
    if (type_doc == "soumission") return tr("Soumission");
    if (type_doc == "note_credit") return tr("Note de crédit");
    return tr("Facture");
}

// The ampersand must be replaced first: done later, it would turn "&lt;" into "&amp;lt;". Line
// breaks come last, so that their own tag is not escaped. "A & B <x>" gives "A &amp; B &lt;x&gt;".
// Quotes are left as they are, so the result belongs between tags, not inside an attribute.
QString _e(const QString& x) {
    QString t = x;
    t.replace(u'&', QStringLiteral("&amp;"));
    t.replace(u'<', QStringLiteral("&lt;"));
    t.replace(u'>', QStringLiteral("&gt;"));
    t.replace(u'\n', QStringLiteral("<br>"));
    return t;
}
QString _e(const std::string& x) { return _e(q(x)); }
// An absent value gives an empty text, so callers can pass optional fields without testing them.
QString _e(const std::optional<std::string>& x) { return x ? _e(*x) : QString(); }

// Rounds to two decimals, with a tie going to the even digit: 2.345 gives 2.34 and 2.355 gives
// 2.36. Only the printed text is rounded; the amount passed in is unchanged.
QString chiffre(const moteur::Decimal& montant) {
    return q(montant.quantize(-2, moteur::Arrondi::DemiPair).texte_fixe());
}

QString assembler(const PageDocument& p) {
    // This piece, po and facture_creditee each begin with their own line break, so a missing one
    // leaves no blank line in the header.
    QString due;
    // Only an invoice is paid: a quote or a credit note owes nothing by a date.
    if (!p.echeance.empty() && p.type_doc == "facture")
        due = QStringLiteral("<br><b>") + tr("À payer avant le : ") + _e(p.echeance) + QStringLiteral("</b>");
    QString po;
    if (!p.bon_commande.empty()) po = QStringLiteral("<br>") + tr("Bon de commande : ") + _e(p.bon_commande);

    // The order of this expression is the order of the page. Logo, stamps and draft mark come
    // before the header table, whose left cell holds the issuer and right cell the document's
    // title, number and dates. The outer div sets the font, size and colour that the pieces
    // inherit unless they set their own.
    return QStringLiteral("\n<div style=\"font-family:") + moteur::polices::familles_css() +
           QStringLiteral(";font-size:10pt;color:#1F2937\">\n") +
           bande_demo(p.demo) + banniere(p) + logo_aligne(p) + tampon(p) + marque_brouillon(p) +
           QStringLiteral("<table width=\"100%\"><tr>\n<td>") + logo_gauche(p) + nom_emetteur(p) +
           QStringLiteral("\n<br>") + _e(p.coordonnees) + QStringLiteral("<br><span style=\"color:#475569\">") +
           numeros_taxes(p) +
           QStringLiteral("</span></td>\n<td align=\"right\"><span style=\"font-size:16pt;color:#2563EB\">\n<b>") +
           titre_document(p.type_doc) + QStringLiteral("</b></span><br>\n<b>") + _e(p.numero) +
           QStringLiteral("</b><br>") + tr("Date : ") + _e(p.date_document) + QStringLiteral("\n") + due +
           QStringLiteral("\n") + po + facture_creditee(p) +
           QStringLiteral("\n</td></tr></table>\n<hr style=\"border:none;border-top:2px solid #2563EB\">\n<p><b>") +
           destinataire(p.type_doc) + QStringLiteral("</b><br>") + _e(p.nom_client) + QStringLiteral("<br>") +
           _e(p.adresse_client) + QStringLiteral("</p>\n") + bloc_livraison(p) + tableau_lignes(p) +
           note_client(p) + signature(p) + pied(p) + bande_demo(p.demo) + QStringLiteral("</div>");
}

}  // namespace app::apercu
