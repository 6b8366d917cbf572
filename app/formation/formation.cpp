#include "formation.h"

#include "bulle.h"
#include "fleche.h"
#include "legende.h"
#include "vigie.h"

#include "app/principale/fenetre_principale.h"

#include "moteur/stockage/config.h"

namespace app::formation {

namespace {

const char* const TEXTE_FIN =
    "🎉 <b>Module terminé!</b><br>Refaites-le quand vous voulez : menu 🎓 Montrez-moi. Dans six mois comme demain, il "
    "sera là.";
constexpr int REVISION_TARDIVE_MS = 200;

// Closes a floating window of the tour. From one of its own buttons' clicks
// the object must outlive the handler, so it goes once control is back in
// the event loop.
template <class T>
void fermer_volante(QPointer<T>& w) {
    if (!w) return;
    w->close();
    w->deleteLater();
    w = nullptr;
}

}  // namespace

Formation::Formation(FenetrePrincipale& principale) : p(principale) {}

Formation::~Formation() {
    delete bulle.data();
    delete fleche.data();
    delete _vigie.data();
    delete _pouls.data();
}

void Formation::demarrer(const QString& cle_) {
    quitter();
    cle = cle_;
    const auto trouve = ETAPES().find(cle);
    etapes = trouve == ETAPES().end() ? ListeEtapes{} : trouve->second;
    i = 0;
    _pos_bulle.reset();
    _demo_faite = false;
    bulle = new Bulle(*this);
    _montrer();
}

void Formation::suivant() {
    ++i;
    _montrer();
}

void Formation::_montrer() {
    if (!bulle) return;
    if (i >= static_cast<int>(etapes.size())) {
        _montrer_fin();
        return;
    }
    const Etape& etape = *etapes[static_cast<std::size_t>(i)];
    // Opening, switching and scrolling run pending events: a re-aim at the
    // former step's target then would scroll this step's target away again.
    _cible_courante = {};
    const QPointer<QWidget> f = _fenetre(etape.ecran);
    if (etape.onglet) _ouvrir_onglet(f, *etape.onglet);
    if (etape.agrandir) _demontrer_agrandir(f);
    // The enlargement runs pending events: the user may have quit meanwhile.
    if (!bulle || !f) return;
    QWidget* cible = _cible(f, etape.widget);
    bulle->lbl_ou->setText(_ou_suis_je());
    bulle->lbl->setText(QStringLiteral("👉 ") + etape.texte);
    _placer(f, cible);
    _cible_courante = {f, cible};
    bulle->prendre_le_clavier();
    _surveiller(f);
    // The system's late placement of a new window, a late layout. Only the
    // arrow: the keyboard moves on the step and on the user's keys, never on
    // a delay, which a slow machine stretches past the user's next key.
    QTimer::singleShot(REVISION_TARDIVE_MS, _vigie.data(), [this] { _reviser(); });
}

void Formation::_montrer_fin() {
    bulle->lbl_ou->setText(QString());
    bulle->lbl->setText(tr_fin());
    bulle->b_suivant->setText(QStringLiteral("Terminé 🎉"));
    bulle->b_suivant->setAccessibleName(QString());
    QObject::disconnect(bulle->b_suivant, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(bulle->b_suivant, &QPushButton::clicked, bulle.data(), [this] { quitter(); });
    bulle->b_passer->hide();
    _cible_courante = {};
    if (_pouls) _pouls->stop();
    _placer(&p, nullptr);
    bulle->prendre_le_clavier();
}

void Formation::passer_module() {
    const auto n = static_cast<int>(etapes.size());
    const QString ecran = i < n ? etapes[static_cast<std::size_t>(i)]->ecran : QString();
    int j = i;
    while (j < n && etapes[static_cast<std::size_t>(j)]->ecran == ecran) ++j;
    if (j >= n) {
        quitter();
        return;
    }
    i = j;
    _montrer();
}

void Formation::quitter() {
    if (_pouls) _pouls->stop();
    // Left by its keys, the bubble gives the keyboard to the window of the
    // step, where the user goes on.
    const QPointer<QWidget> fenetre = _cible_courante.first ? _cible_courante.first : QPointer<QWidget>(&p);
    const bool au_clavier = bulle && bulle->isActiveWindow();
    _cible_courante = {};
    fermer_volante(bulle);
    fermer_volante(fleche);
    if (au_clavier && fenetre && fenetre->isVisible()) {
        fenetre->raise();
        fenetre->activateWindow();
    }
}

bool Formation::fermer_tout() {
    quitter();
    bool fermees = true;
    for (const QPointer<QWidget>& fenetre : std::vector(ouvertes_)) {
        if (fenetre && fenetre->isVisible()) fermees = fenetre->close() && fermees;
    }
    if (fermees) fenetres.clear();
    return fermees;
}

QString Formation::tr_fin() {
    _noter_termine();
    return QString::fromUtf8(TEXTE_FIN);
}

void Formation::_noter_termine() {
    moteur::bd::Connexion& conn = p.conn();
    // A company only consulted gets no automatic write.
    if (cle.isEmpty() || !conn.est_ouverte() || !p._ecriture_permise()) return;
    try {
        moteur::Json faits = moteur::config::lire(conn, "formation_faite");
        if (faits.is_null()) faits = moteur::Json::array();
        if (!faits.is_array()) return;
        const std::string cle_texte = cle.toStdString();
        for (const auto& fait : faits) {
            if (fait.is_string() && fait.get<std::string>() == cle_texte) return;
        }
        faits.push_back(cle_texte);
        moteur::config::ecrire(conn, "formation_faite", faits);
        conn.commit();
    } catch (const std::exception&) {
        // A lesson's record never disturbs the tour.
    }
}

QString Formation::_ou_suis_je() const { return ou_suis_je(cle, etapes, i); }

}  // namespace app::formation

namespace app {

std::unique_ptr<Visites> creer_visites(FenetrePrincipale& principale) {
    return std::make_unique<formation::Formation>(principale);
}

}  // namespace app
