#pragma once
// The editable drop-down bound to one managed list: it shows the living
// entries, filters them as the user types, and when the user finishes typing
// a name the list does not hold, takes the look-alike entry, offers to bring
// back an archived one, or offers to add the new name for next time.

#include <QComboBox>
#include <QString>

namespace moteur::bd {
class Connexion;
}

namespace app::widgets_liste {

// Makes `combo` an editable search among its items: typed text is never
// added, and any part of a name, in any case, offers it.
void recherche_souple(QComboBox* combo);

class ComboListe : public QComboBox {
    Q_OBJECT
public:
    // `cle` is a key of the engine's managed lists; with `avec_vide` an empty
    // item heads the list.
    ComboListe(moteur::bd::Connexion& conn, const QString& cle, QWidget* parent = nullptr, bool avec_vide = true);

    // Reloads the living entries; with `garder_texte` the text shown before
    // is put back.
    void recharger(bool garder_texte = false);

signals:
    // The stored name of an entry just added to the list or reactivated.
    void entree_ajoutee(const QString& nom);

private:
    void _proposer_ajout();
    void montrer(const QString& nom_stocke);

    moteur::bd::Connexion& conn_;
    QString cle_;
    bool avec_vide_;
    // The question box may make the editor finish once more: that second
    // proposal is ignored.
    bool en_proposition_ = false;
};

}  // namespace app::widgets_liste
