#pragma once
// The guided tours' engine: plays one lesson at a time over the program's
// real windows, with a floating bubble that carries the text and an arrow
// that points at the widget being taught. One engine per main window.
//
// Its parts live in their own files: the steps (formation.cpp), the windows
// it opens and switches (ecrans.cpp), the bubble's placement and the aim of
// the arrow (placement.cpp), the arrow's way around what is in it
// (trajet.cpp), the watch that keeps the arrow on its target (vigie.cpp).

#include "scenarios.h"
#include "trajet.h"

#include "app/principale/visites.h"

#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace app::formation {

class Bulle;
class Fleche;
class _Vigie;

class Formation final : public Visites {
public:
    explicit Formation(FenetrePrincipale& principale);
    // The bubble, the arrow and the watch go with the engine; the windows it
    // opened belong to the main window.
    ~Formation() override;
    Formation(const Formation&) = delete;
    Formation& operator=(const Formation&) = delete;

    // --- Steps (formation.cpp) -------------------------------------------------
    void demarrer(const QString& cle) override;
    void suivant();
    void passer_module();
    void quitter();
    // Records the lesson as finished, then gives the end text.
    QString tr_fin();
    // Ends the tour and closes the windows it opened, before the main window
    // lets go of its connection; false when one of them stays open.
    bool fermer_tout() override;

    // --- Windows of the steps (ecrans.cpp) -------------------------------------
    QWidget* _fenetre(const QString& ecran);
    QWidget* _creer(const QString& ecran);
    void _fermer_ecrans_precedents(const QString& ecran_voulu);
    static void _ouvrir_onglet(QWidget* fenetre, int index);
    // The widget named `nom` that belongs to the window itself, never one of
    // another window it owns (a dialog closed by an earlier lesson lives on
    // until deleted); nothing when the window has none.
    static QWidget* _widget_propre(QWidget* fenetre, const QString& nom);
    // The step's target: its window's own widget, a page not built yet being
    // built to find it; nothing when the step names none.
    static QWidget* _cible(QWidget* fenetre, const QString& nom);
    void _demontrer_agrandir(QWidget* fenetre);
    // The enlarged size: never smaller than `actuelle` on either side.
    static QSize _taille_agrandie(QSize actuelle, QSize disponible);
    static void _amener_en_vue(QWidget* cible);

    // --- Bubble and arrow (placement.cpp) -------------------------------------
    void _placer(QWidget* fenetre, QWidget* cible);
    static void _garder_dans_l_ecran(QWidget* b, QWidget* fenetre = nullptr);
    void _viser(QWidget* fenetre, QWidget* cible);
    // The arrow's way (trajet.h): clear of `obstacles` on `ecran`, else the
    // direct one.
    using Trajet = ::app::formation::Trajet;
    static Trajet _trajet(const QRect& bulle, const QRect& cible, const QRegion& obstacles, const QRect& ecran);
    // The other widgets of the row that holds `cible` (its label, a unit,
    // its ⓘ); none when it stands in no row.
    static std::vector<QWidget*> _voisins_de_rangee(const QWidget* cible);
    // What the arrow must keep clear of, in global coordinates: the text of
    // every label and every button on screen, but the target and what it
    // holds; a window under the target's shows only around it, and nothing
    // shows under the bubble.
    static QRegion _obstacles(const QWidget* fenetre, const QWidget* cible, const QWidget* bulle);
    // Where the text of the label that names `cible` in its form (or whose
    // buddy it is) is drawn, in global coordinates; nothing when none.
    static std::optional<QRect> _libelle_global(QWidget* cible);
    // Where a label's text (or its picture) is drawn, in its own coordinates.
    static QRect _texte_local(const QLabel& libelle);
    // A widget's rectangle in global coordinates.
    static QRect _rect_global(const QWidget& w);

    // --- Watch (vigie.cpp) -------------------------------------------------------
    void _surveiller(QWidget* fenetre);
    void _reviser();

    QString _ou_suis_je() const;

    FenetrePrincipale& p;
    // The windows the tours opened, by screen key, in the order first stored.
    std::vector<std::pair<QString, QPointer<QWidget>>> fenetres;
    QPointer<Bulle> bulle;
    QPointer<Fleche> fleche;
    // The bubble's anchor: its left edge and the line just below it.
    std::optional<QPoint> _pos_bulle;
    ListeEtapes etapes;
    int i = 0;
    QPointer<_Vigie> _vigie;
    QPointer<QTimer> _pouls;
    std::pair<QPointer<QWidget>, QPointer<QWidget>> _cible_courante;
    QString cle;
    bool _demo_faite = false;

private:
    void _montrer();
    void _montrer_fin();
    void _noter_termine();
    QPointer<QWidget>* fenetre_stockee(const QString& ecran);

    // Every window the tours opened, those a step let go of included: none
    // may stay on a connection the main window gives up.
    std::vector<QPointer<QWidget>> ouvertes_;
};

}  // namespace app::formation
