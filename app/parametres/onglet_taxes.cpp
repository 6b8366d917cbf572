// The "Taxes" page: the regime, the dated small-supplier threshold and the
// personal alarm, and the history of the taxes and their dated rates.

#include "dialogue_parametres.h"

#include "dialogue_nouveau_taux.h"
#include "dialogue_nouvelle_taxe.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/consultation.h"
#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/roles.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"
#include "app/commun/taux_texte.h"
#include "app/commun/tri_colonnes.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace app::parametres {

namespace {

QPushButton* bouton(const QString& texte, const char* nom) {
    auto* b = new QPushButton(texte);
    b->setObjectName(QString::fromLatin1(nom));
    return b;
}

// The personal alarm amount as stored, unchanged.
// A member of the settings map `cle` as stored, for its field to show and,
// when it does not read, to mend: a number as written; `defaut` when none is
// stored, or when the setting itself does not read (the line of where the
// company stands says so; saving the page writes it anew).
std::string membre_stocke(moteur::bd::Connexion& conn, const char* cle, const char* membre, const std::string& defaut) {
    moteur::Json reglage;
    try {
        reglage = moteur::config::lire(conn, cle);
    } catch (const moteur::ErreurBD&) {
        throw;
    } catch (const moteur::Erreur&) {
        return defaut;
    }
    if (!reglage.is_object()) return defaut;
    const auto it = reglage.find(membre);
    if (it == reglage.end() || it->is_null()) return defaut;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

QString montant_stocke(moteur::bd::Connexion& conn, const char* cle, const std::string& defaut) {
    return nombre_ecrit(QString::fromStdString(membre_stocke(conn, cle, "montant", defaut)), SorteNombre::montant);
}

// The regime in force, with the registration date that decides which
// documents are taxed, or the request for it when the set-up did not say.
QString regime_actuel(moteur::bd::Connexion& conn, bool petit) {
    const auto tr = [](const char* t) { return QCoreApplication::translate("DialogueParametres", t); };
    if (petit) return tr("petit fournisseur (sans taxes)");
    if (moteur::taxes::regime_inconnu_avant(conn)) {
        return tr("inscrit aux taxes (TPS/TVQ) — depuis quand? Donnez votre date d'inscription par « Changer de "
                  "régime… »");
    }
    const std::optional<moteur::taxes::PeriodeRegime> en_cours = moteur::taxes::regime_en_cours(conn);
    return en_cours && en_cours->inscrit
               ? tr("inscrit aux taxes (TPS/TVQ) depuis le %1").arg(QString::fromStdString(en_cours->debut))
               : tr("inscrit aux taxes (TPS/TVQ)");
}

// No taxes to charge: no issuer yet, or a small supplier.
bool sans_taxes(moteur::bd::Connexion& conn) { return !moteur::taxes::inscrit_declare(conn); }

// The Au cell of a rate still open while the company charges no tax: kept
// for the documents of its registered days, charged on nothing now.
QString fin_non_percue(moteur::bd::Connexion& conn) {
    const auto tr = [](const char* t) { return QCoreApplication::translate("DialogueParametres", t); };
    // The journal's date only when it agrees that the registration ended.
    const std::optional<moteur::taxes::PeriodeRegime> en_cours = moteur::taxes::regime_en_cours(conn);
    return en_cours && !en_cours->inscrit
               ? tr("non perçue depuis le %1").arg(QString::fromStdString(en_cours->debut))
               : tr("non perçue");
}

}  // namespace

QWidget* DialogueParametres::_onglet_taxes() {
    const bool petit = sans_taxes(conn());

    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* barre = new QHBoxLayout;
    // The page's one primary button is its save, at its foot.
    QPushButton* nouveau_taux = consultation::relier(bouton(tr("Saisir un &nouveau taux"), "b_nouveau_taux"),
                                                     &QPushButton::clicked, this, [this] {
                                                         _dlg_taxe([this](QWidget* parent) {
                                                             return new DialogueNouveauTaux(conn(), parent);
                                                         });
                                                     });
    QPushButton* nouvelle_taxe = consultation::relier(bouton(tr("&Ajouter une taxe"), "b_nouvelle_taxe"),
                                                      &QPushButton::clicked, this, [this] { _ajouter_taxe(); });
    QPushButton* changer = consultation::relier(bouton(tr("C&hanger de régime…"), "b_changer_regime"),
                                                &QPushButton::clicked, this, [this] { _changer_regime(); });
    nouveau_taux->setEnabled(!petit);
    nouvelle_taxe->setEnabled(!petit);
    barre->addWidget(nouveau_taux);
    barre->addWidget(nouvelle_taxe);
    barre->addWidget(changer);
    barre->addStretch(1);
    lay->addLayout(barre);

    auto* lbl_regime = new QLabel(tr("Régime actuel : %1").arg(regime_actuel(conn(), petit)));
    lbl_regime->setObjectName(QStringLiteral("lbl_regime"));
    // The regime's ⓘ beside the regime it explains.
    auto* ligne_r = new QHBoxLayout;
    ligne_r->addWidget(lbl_regime);
    ligne_r->addWidget(aide::bouton_info("regime", this));
    ligne_r->addStretch(1);
    lay->addLayout(ligne_r);

    const moteur::Json& seuil_defaut = moteur::taxes::SEUIL_DEFAUT;
    auto* ligne_s = new QHBoxLayout;
    seuil_montant = new QLineEdit(
        montant_stocke(conn(), "seuil_petit_fournisseur", seuil_defaut["montant"].get<std::string>()));
    seuil_montant->setObjectName(QStringLiteral("seuil_montant"));
    ligne_s->addWidget(accessibilite::libelle(tr("Seuil petit fournisseur"), seuil_montant));
    ecrire_a_la_sortie(seuil_montant, SorteNombre::montant);
    largeur_ligne::tenir_un_montant(seuil_montant);
    ligne_s->addWidget(seuil_montant);
    seuil_date = new widgets_dates::ChampDate(QDate::fromString(
        QString::fromStdString(membre_stocke(conn(), "seuil_petit_fournisseur", "en_date_du",
                                             seuil_defaut["en_date_du"].get<std::string>())),
        QStringLiteral("yyyy-MM-dd")));
    ligne_s->addWidget(new QLabel(tr("$")));
    ligne_s->addWidget(accessibilite::libelle(tr("info en date du"), seuil_date));
    seuil_date->setObjectName(QStringLiteral("seuil_date"));
    seuil_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ligne_s->addWidget(seuil_date);
    ligne_s->addWidget(aide::bouton_info("seuil", this));
    ligne_s->addStretch(1);
    _seuil_actif = petit;
    seuil_montant->setEnabled(petit);
    seuil_date->setEnabled(petit);
    lay->addLayout(ligne_s);

    // Placed whatever the regime: the engine's state of the threshold says
    // whether it shows, as it does on the dashboard.
    lbl_seuil_douze_mois = new QLabel;
    lbl_seuil_douze_mois->setObjectName(QStringLiteral("lbl_seuil_douze_mois"));
    // It may quote a stored value: never read as markup.
    lbl_seuil_douze_mois->setTextFormat(Qt::PlainText);
    lay->addWidget(lbl_seuil_douze_mois);
    _montrer_etat_seuil();

    lbl_seuil_inutile = new QLabel(tr("Ce seuil ne vous concerne plus : il sert à savoir quand s'inscrire aux taxes, et "
                                      "vous l'êtes déjà. Il redeviendra actif si vous repassez petit fournisseur."));
    lbl_seuil_inutile->setObjectName(QStringLiteral("lbl_seuil_inutile"));
    lbl_seuil_inutile->setWordWrap(true);
    lbl_seuil_inutile->setStyleSheet("color:#94A3B8;font-style:italic;" + style::police(style::NOTE));
    // Hidden only once placed: a widget without a parent shown is a window of its own.
    lay->addWidget(lbl_seuil_inutile);
    lbl_seuil_inutile->setVisible(!petit);

    auto* ligne_a = new QHBoxLayout;
    ligne_a->addWidget(new QLabel(tr("Mon alarme personnelle (orange)")));
    alerte_montant = new QLineEdit(montant_stocke(conn(), "seuil_alerte_perso", moteur::taxes::ALERTE_DEFAUT));
    alerte_montant->setObjectName(QStringLiteral("alerte_montant"));
    alerte_montant->setAccessibleName(tr("Mon alarme personnelle, en dollars"));
    ecrire_a_la_sortie(alerte_montant, SorteNombre::montant);
    largeur_ligne::tenir_un_montant(alerte_montant);
    ligne_a->addWidget(alerte_montant);
    ligne_a->addWidget(new QLabel(tr("$ — à votre goût (%1, %2…)")
                                      .arg(deux_decimales(moteur::Decimal(20000)), deux_decimales(moteur::Decimal(29000)))));
    ligne_a->addStretch(1);
    lay->addLayout(ligne_a);
    surveiller(QStringLiteral("taxes"), {seuil_montant, seuil_date, alerte_montant}, [this] { return _sauver_taxes(); });

    lay->addWidget(libelles::paragraphe(tr("Le seuil est une information datée que vous pouvez ajuster si la loi "
                                           "change — le logiciel ne donne pas de conseil fiscal (vérifiez Revenu "
                                           "Québec).")));
    if (petit) lay->addWidget(new QLabel(tr("Profil « sans taxes » (petit fournisseur) — aucune taxe à gérer.")));
    lay->addWidget(libelles::paragraphe(tr("Pour vendre du non-taxable, utilisez la nature de l'article au "
                                           "Catalogue (Détaxée 0 % ou Exonérée) — pas une taxe à 0.")));

    _tbl_taxes = new QTableWidget(0, 5);
    _tbl_taxes->setObjectName(QStringLiteral("_tbl_taxes"));
    _tbl_taxes->setAccessibleName(tr("Historique des taux de taxes"));
    _tbl_taxes->setHorizontalHeaderLabels({tr("Taxe"), tr("Taux (%)"), tr("Base"), tr("Du"), tr("Au")});
    // Rates, bases and dates keep their width; the tax's name takes the rest.
    _tbl_taxes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _tbl_taxes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _tbl_taxes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clavier::liste_qui_explique(_tbl_taxes, tr("Taxes"),
                                tr("L'historique des taux ne se modifie jamais : « Saisir un nouveau taux » en "
                                   "ajoute un, qui ferme l'ancien la veille."));
    tri::rendre_triable(_tbl_taxes);
    _tbl_taxes->verticalHeader()->setVisible(false);
    _tbl_taxes->setMinimumHeight(style::a_l_echelle(160));
    lay->addWidget(_tbl_taxes);
    lay->addWidget(new QLabel(tr("L'historique ne se modifie jamais : un nouveau taux ferme l'ancien la veille;\nchaque "
                                 "saisie est journalisée.")));
    lay->addWidget(aide::avis_fiscal());
    // One save for the page, in the bottom bar, as on every page.
    pied_page(QStringLiteral("taxes"), [this] { return _sauver_taxes(); }, _lbl_t);
    _recharger_taxes();
    return page;
}

void DialogueParametres::_montrer_etat_seuil() {
    moteur::taxes::EtatSeuil etat;
    try {
        etat = moteur::taxes::etat_seuil(conn());
    } catch (const moteur::ErreurBD&) {
        throw;
    } catch (const moteur::Erreur& e) {
        // A damaged amount is said here; its field, on this page, mends it.
        lbl_seuil_douze_mois->setText(QString::fromUtf8(e.what()));
        lbl_seuil_douze_mois->setStyleSheet(QStringLiteral("color:#B42318;"));
        lbl_seuil_douze_mois->show();
        return;
    }
    lbl_seuil_douze_mois->setVisible(etat.applicable);
    if (!etat.applicable) return;
    QString niveau;
    QString feuille;
    if (etat.niveau == "rouge") {
        niveau = tr(" — seuil légal atteint : vérifiez votre obligation d'inscription (Revenu Québec)");
        feuille = QStringLiteral("color:#8A1F11;font-weight:600;");
    } else if (etat.niveau == "orange") {
        niveau = tr(" — votre alarme personnelle est atteinte");
        feuille = QStringLiteral("color:#7A5A00;font-weight:600;");
    }
    lbl_seuil_douze_mois->setText(tr("Vos ventes des 12 derniers mois pour le seuil : %1%2\n(taxables et détaxées, "
                                     "avant taxes, notes de crédit déduites; les ventes exonérées n'y entrent pas)")
                                      .arg(argent(etat.douze_mois), niveau));
    lbl_seuil_douze_mois->setStyleSheet(feuille);
}

void DialogueParametres::_dlg_taxe(const std::function<QDialog*(QWidget*)>& fabrique) {
    {
        std::unique_ptr<QDialog> dlg(fabrique(this));
        demandes().executer(*dlg);
    }
    taxes_apres_action();
}

void DialogueParametres::taxes_apres_action() {
    // The rate or the tax just entered is the current row.
    clavier::garder_rangees_de({_tbl_taxes}, [this] { _recharger_taxes(); }, clavier::Rangee::apres_action);
}

void DialogueParametres::_ajouter_taxe() {
    std::optional<QString> creee;
    {
        DialogueNouvelleTaxe taxe(conn(), this);
        demandes().executer(taxe);
        creee = taxe.code_cree();
    }
    // The step the dialog announces: the new tax's rate.
    if (creee) {
        DialogueNouveauTaux taux(conn(), this, *creee);
        demandes().executer(taux);
    }
    taxes_apres_action();
}

void DialogueParametres::_recharger_taxes() {
    clavier::garder_rangees_de({_tbl_taxes}, [this] { remplir_taxes(); }, clavier::Rangee::meme_fiche);
}

void DialogueParametres::remplir_taxes() {
    _tbl_taxes->setRowCount(0);
    // A company out of registration keeps its rates, greyed: none applies to it now.
    const bool petit = sans_taxes(conn());
    const QString non_percue = petit ? fin_non_percue(conn()) : QString();
    const QString pourquoi =
        petit ? QString::fromStdString(moteur::taxes::phrase_sans_taxes(conn(), moteur::horloge::aujourdhui_iso()))
              : QString();
    for (const moteur::taxes::TauxSaisi& r : moteur::taxes::taux_saisis(conn())) {
        const int ligne = _tbl_taxes->rowCount();
        _tbl_taxes->insertRow(ligne);
        const bool sans_taux = !r.taux;
        const bool actif = !sans_taux && r.date_fin.empty();
        const QString base = QString::fromStdString(r.base);
        // A harmonised rate is its province's: one tax, its name, then where the rate holds.
        const moteur::provinces::Province* province =
            r.province.empty() ? nullptr : moteur::provinces::trouver(r.province);
        const QStringList cellules{
            QString::fromStdString(r.code) + QStringLiteral(" — ") + QString::fromStdString(r.nom) +
                (province ? QStringLiteral(", ") + QString::fromStdString(province->dans) : QString()),
            sans_taux ? tr("aucun taux") : texte_taux(*r.taux),
            sans_taux ? QString() : (base.contains(QLatin1String("avant")) ? tr("cascade") : tr("sous-total")),
            QString::fromStdString(r.date_debut),
            sans_taux ? tr("— cliquez « Saisir un nouveau taux »")
                      : (!actif ? QString::fromStdString(r.date_fin) : petit ? non_percue : tr("(en vigueur)")),
        };
        // A rate in force ends after every dated one.
        const QVariant fin = actif ? QVariant(QDate(9999, 12, 31)) : tri::date(r.date_fin);
        const QVariant valeurs[] = {QVariant(), tri::nombre(r.taux), QVariant(), tri::date(r.date_debut), fin};
        for (int col = 0; col < cellules.size(); ++col) {
            QTableWidgetItem* item = tri::cellule(cellules[col], valeurs[col]);
            if (actif && !petit) item->setForeground(QBrush(QColor(QStringLiteral("#067647"))));
            if (actif && petit) {
                item->setForeground(QBrush(QColor(QStringLiteral("#94A3B8"))));
                item->setToolTip(pourquoi);
            }
            if (sans_taux) item->setForeground(QBrush(QColor(QStringLiteral("#B45309"))));
            _tbl_taxes->setItem(ligne, col, item);
        }
        // A rate is its tax and its first day.
        _tbl_taxes->item(ligne, 0)->setData(ROLE_ID, QString::fromStdString(r.code));
        _tbl_taxes->item(ligne, 0)->setData(ROLE_TYPE, QString::fromStdString(r.date_debut));
    }
    tri::retrier(_tbl_taxes);
    // "non perçue depuis le …" reads whole; the tax's name takes what is left.
    _tbl_taxes->resizeColumnToContents(4);
}

}  // namespace app::parametres
