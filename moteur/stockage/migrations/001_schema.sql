-- The company database: every table, its seed rows and the lock that
-- protects issued documents.

CREATE TABLE config (
    cle    TEXT NOT NULL PRIMARY KEY,
    valeur TEXT
);

-- Issuer and regime history

CREATE TABLE emetteur (
    id                    INTEGER PRIMARY KEY,
    nom_legal             TEXT,
    nom_commercial        TEXT,
    neq                   TEXT,
    rbq                   TEXT,
    adresse               TEXT,
    telephone             TEXT,
    cellulaire            TEXT,
    courriel              TEXT,
    site_web              TEXT,
    regime                TEXT,
    no_tps                TEXT,
    no_tvq                TEXT,
    conditions_paiement   TEXT,
    instructions_paiement TEXT,
    texte_pied            TEXT,
    langue_defaut         TEXT
);

CREATE TABLE regime_historique (
    id         INTEGER PRIMARY KEY,
    date_effet TEXT NOT NULL,
    regime     TEXT NOT NULL,
    no_tps     TEXT,
    no_tvq     TEXT,
    note       TEXT
);
CREATE INDEX idx_regime_historique_date ON regime_historique (date_effet, id);

-- Clients

CREATE TABLE client (
    id                INTEGER PRIMARY KEY,
    nom               TEXT NOT NULL,
    prenom            TEXT,
    nom_famille       TEXT,
    compagnie         TEXT,
    type_cli          TEXT,
    adresse           TEXT,
    telephone         TEXT,
    cellulaire        TEXT,
    courriel_affiche  TEXT,
    langue            TEXT,
    po_obligatoire    INTEGER DEFAULT 0,
    exonere           INTEGER DEFAULT 0,
    motif_exoneration TEXT,
    a_savoir          TEXT,
    note_interne      TEXT,
    note_facture      TEXT,
    systeme           INTEGER,
    actif             INTEGER NOT NULL DEFAULT 1,
    archive_le        TEXT
);
CREATE INDEX idx_client_nom ON client (nom);

CREATE TABLE client_courriel (
    id        INTEGER PRIMARY KEY,
    client_id INTEGER NOT NULL REFERENCES client (id),
    courriel  TEXT,
    principal INTEGER DEFAULT 0,
    actif     INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX idx_client_courriel_client ON client_courriel (client_id);

CREATE TABLE adresse_livraison (
    id        INTEGER PRIMARY KEY,
    client_id INTEGER NOT NULL REFERENCES client (id),
    nom       TEXT,
    adresse   TEXT,
    mode      TEXT,
    actif     INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX idx_adresse_livraison_client ON adresse_livraison (client_id);

CREATE TABLE note_client (
    id         INTEGER PRIMARY KEY,
    client_id  INTEGER NOT NULL REFERENCES client (id),
    texte      TEXT NOT NULL,
    horodatage TEXT DEFAULT (datetime('now', 'localtime')),
    modifie_le TEXT
);
CREATE INDEX idx_note_client_client ON note_client (client_id, horodatage);

-- Catalogue and suppliers

CREATE TABLE fournisseur (
    id               INTEGER PRIMARY KEY,
    nom              TEXT NOT NULL,
    telephone        TEXT,
    courriel         TEXT,
    adresse          TEXT,
    ville            TEXT,
    province         TEXT,
    code_postal      TEXT,
    categorie        TEXT,
    categorie_defaut TEXT,
    notes            TEXT,
    systeme          INTEGER,
    actif            INTEGER NOT NULL DEFAULT 1,
    archive_le       TEXT
);

CREATE TABLE categorie_fournisseur (
    id         INTEGER PRIMARY KEY,
    nom        TEXT NOT NULL,
    ordre      INTEGER,
    archive_le TEXT
);

CREATE TABLE article (
    id                     INTEGER PRIMARY KEY,
    code                   TEXT NOT NULL UNIQUE,
    libelle_court          TEXT,
    description            TEXT,
    type_art               TEXT,
    unite                  TEXT,
    prix_unitaire          DECIMAL,
    prix_coutant           DECIMAL,
    nature                 TEXT,
    categorie              TEXT,
    quantite_stock         DECIMAL,
    seuil_reappro          DECIMAL,
    en_rupture             INTEGER DEFAULT 0,
    fournisseur_id         INTEGER REFERENCES fournisseur (id),
    code_barre_fournisseur TEXT,
    code_barre_interne     TEXT,
    actif                  INTEGER NOT NULL DEFAULT 1,
    archive_le             TEXT
);

-- Managed lists

CREATE TABLE mode_livraison (
    id         INTEGER PRIMARY KEY,
    nom        TEXT NOT NULL,
    ordre      INTEGER,
    actif      INTEGER NOT NULL DEFAULT 1,
    archive_le TEXT
);

CREATE TABLE methode_paiement (
    id         INTEGER PRIMARY KEY,
    nom        TEXT NOT NULL,
    ordre      INTEGER,
    actif      INTEGER NOT NULL DEFAULT 1,
    archive_le TEXT
);

CREATE TABLE condition_paiement (
    id         INTEGER PRIMARY KEY,
    nom        TEXT NOT NULL UNIQUE,
    jours      INTEGER,
    ordre      INTEGER,
    actif      INTEGER NOT NULL DEFAULT 1,
    archive_le TEXT
);

CREATE TABLE categorie_depense (
    id         INTEGER PRIMARY KEY,
    nom        TEXT NOT NULL UNIQUE,
    groupe     TEXT,
    no_compte  TEXT,
    info       TEXT,
    actif      INTEGER NOT NULL DEFAULT 1,
    archive_le TEXT
);

-- Expenses

CREATE TABLE depense (
    id                INTEGER PRIMARY KEY,
    date_depense      TEXT NOT NULL,
    fournisseur_id    INTEGER REFERENCES fournisseur (id),
    fournisseur_texte TEXT,
    no_facture        TEXT,
    description       TEXT,
    categorie         TEXT,
    montant_total     DECIMAL NOT NULL,
    tps_payee         DECIMAL,
    tvq_payee         DECIMAL,
    methode           TEXT,
    reference         TEXT
);
CREATE INDEX idx_depense_date ON depense (date_depense);
CREATE INDEX idx_depense_fournisseur ON depense (fournisseur_id);

CREATE TABLE depense_ligne (
    id          INTEGER PRIMARY KEY,
    depense_id  INTEGER NOT NULL REFERENCES depense (id) ON DELETE CASCADE,
    position    INTEGER,
    description TEXT,
    categorie   TEXT,
    montant     DECIMAL
);
CREATE INDEX idx_depense_ligne_depense ON depense_ligne (depense_id, position);

-- Documents

CREATE TABLE logo_archive (
    id      INTEGER PRIMARY KEY,
    donnees BLOB,
    mime    TEXT
);

CREATE TABLE facture (
    id                 INTEGER PRIMARY KEY,
    client_id          INTEGER NOT NULL REFERENCES client (id),
    type_doc           TEXT NOT NULL,
    statut             TEXT DEFAULT 'brouillon',
    numero             TEXT,
    sequence           INTEGER,
    serie              TEXT,
    date_emission      TEXT,
    emis_le            TEXT,
    cree_le            TEXT DEFAULT (datetime('now', 'localtime')),
    date_echeance      TEXT,
    condition_paiement TEXT,
    bon_commande       TEXT,
    nom_occasionnel    TEXT,
    livre_a_nom        TEXT,
    livre_a_adresse    TEXT,
    mode_livraison     TEXT,
    livre_note         TEXT,
    note_client        TEXT,
    note_interne       TEXT,
    est_recurrente     INTEGER DEFAULT 0,
    frequence          TEXT,
    prochaine_echeance TEXT,
    -- Not an enforced reference: deleting a draft template leaves the
    -- documents made from it naming a template that no longer exists.
    facture_liee_id    INTEGER,
    regime_fige        TEXT,
    no_tps_fige        TEXT,
    no_tvq_fige        TEXT,
    langue_figee       TEXT,
    texte_pied_fige    TEXT,
    logo_id_fige       INTEGER REFERENCES logo_archive (id),
    sous_total         DECIMAL,
    total_taxes        DECIMAL,
    total              DECIMAL
);
CREATE INDEX idx_facture_type_serie ON facture (type_doc, serie, sequence);
CREATE INDEX idx_facture_date ON facture (date_emission);
CREATE INDEX idx_facture_statut_echeance ON facture (statut, date_echeance);
CREATE INDEX idx_facture_client ON facture (client_id, date_emission);
CREATE INDEX idx_facture_recurrente ON facture (est_recurrente, prochaine_echeance);
CREATE INDEX idx_facture_liee ON facture (facture_liee_id);

CREATE TABLE ligne_facture (
    id            INTEGER PRIMARY KEY,
    facture_id    INTEGER NOT NULL REFERENCES facture (id),
    position      INTEGER,
    article_id    INTEGER REFERENCES article (id),
    code_fige     TEXT,
    type_fige     TEXT,
    description   TEXT,
    quantite      DECIMAL,
    unite_figee   TEXT,
    prix_unitaire DECIMAL,
    nature        TEXT,
    montant       DECIMAL
);
CREATE INDEX idx_ligne_facture_facture ON ligne_facture (facture_id, position);
CREATE INDEX idx_ligne_facture_article ON ligne_facture (article_id);

CREATE TABLE facture_taxe (
    id           INTEGER PRIMARY KEY,
    facture_id   INTEGER NOT NULL REFERENCES facture (id),
    code_fige    TEXT,
    taux_fige    DECIMAL,
    base_figee   TEXT,
    montant_base DECIMAL,
    montant      DECIMAL
);
CREATE INDEX idx_facture_taxe_facture ON facture_taxe (facture_id);

CREATE TABLE paiement (
    id            INTEGER PRIMARY KEY,
    facture_id    INTEGER NOT NULL REFERENCES facture (id),
    date_paiement TEXT,
    montant       DECIMAL,
    methode       TEXT,
    reference     TEXT
);
CREATE INDEX idx_paiement_facture ON paiement (facture_id);
CREATE INDEX idx_paiement_date ON paiement (date_paiement);

-- Taxes

CREATE TABLE taxe (
    id    INTEGER PRIMARY KEY,
    code  TEXT NOT NULL UNIQUE,
    nom   TEXT,
    ordre INTEGER
);

CREATE TABLE taux_taxe (
    id         INTEGER PRIMARY KEY,
    taxe_id    INTEGER NOT NULL REFERENCES taxe (id),
    taux       DECIMAL,
    base       TEXT,
    date_debut TEXT NOT NULL,
    date_fin   TEXT
);
CREATE INDEX idx_taux_taxe_taxe ON taux_taxe (taxe_id, date_debut);

CREATE TABLE audit_taux (
    id          INTEGER PRIMARY KEY,
    horodatage  TEXT DEFAULT (datetime('now', 'localtime')),
    utilisateur TEXT,
    action      TEXT,
    taxe_code   TEXT,
    detail      TEXT
);

CREATE TABLE exemption_taxe (
    id        INTEGER PRIMARY KEY,
    portee    TEXT NOT NULL,
    cible_id  INTEGER NOT NULL,
    code_taxe TEXT NOT NULL,
    motif     TEXT
);
CREATE INDEX idx_exemption_taxe_cible ON exemption_taxe (portee, cible_id);

-- Fiscal years

CREATE TABLE exercice (
    id         INTEGER PRIMARY KEY,
    date_debut TEXT NOT NULL,
    date_fin   TEXT NOT NULL,
    ferme_le   TEXT
);
CREATE INDEX idx_exercice_dates ON exercice (date_debut, date_fin);

CREATE TABLE exercice_evenement (
    id          INTEGER PRIMARY KEY,
    exercice_id INTEGER NOT NULL REFERENCES exercice (id),
    evenement   TEXT,
    note        TEXT,
    horodatage  TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX idx_exercice_evenement_exercice ON exercice_evenement (exercice_id);

-- Licence agreement and e-mail templates

CREATE TABLE cluf (
    id      INTEGER PRIMARY KEY,
    version TEXT NOT NULL UNIQUE,
    texte   TEXT
);

CREATE TABLE acceptation_cluf (
    id          INTEGER PRIMARY KEY,
    version_cluf TEXT,
    nom_saisi   TEXT,
    accepte_le  TEXT DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE gabarit_courriel (
    id     INTEGER PRIMARY KEY,
    nom    TEXT,
    langue TEXT,
    sujet  TEXT,
    corps  TEXT
);

-- The issued-document lock: once an invoice or a credit note has left the
-- draft status, the database itself refuses every write but the few the
-- program makes on it (paid status, payments, frozen logo, internal note,
-- due date, and the tax rows the issue inserts).

CREATE TRIGGER verrou_facture_suppression
BEFORE DELETE ON facture
WHEN OLD.type_doc <> 'soumission' AND OLD.statut <> 'brouillon'
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : suppression refusée');
END;

CREATE TRIGGER verrou_facture_modification
BEFORE UPDATE ON facture
WHEN OLD.type_doc <> 'soumission' AND OLD.statut <> 'brouillon'
 AND NOT (
        (NEW.statut IS OLD.statut OR (OLD.statut = 'emise' AND NEW.statut = 'payee'))
    AND NEW.id IS OLD.id
    AND NEW.client_id IS OLD.client_id
    AND NEW.type_doc IS OLD.type_doc
    AND NEW.numero IS OLD.numero
    AND NEW.sequence IS OLD.sequence
    AND NEW.serie IS OLD.serie
    AND NEW.date_emission IS OLD.date_emission
    AND NEW.emis_le IS OLD.emis_le
    AND NEW.cree_le IS OLD.cree_le
    AND NEW.condition_paiement IS OLD.condition_paiement
    AND NEW.bon_commande IS OLD.bon_commande
    AND NEW.nom_occasionnel IS OLD.nom_occasionnel
    AND NEW.livre_a_nom IS OLD.livre_a_nom
    AND NEW.livre_a_adresse IS OLD.livre_a_adresse
    AND NEW.mode_livraison IS OLD.mode_livraison
    AND NEW.livre_note IS OLD.livre_note
    AND NEW.note_client IS OLD.note_client
    AND NEW.est_recurrente IS OLD.est_recurrente
    AND NEW.frequence IS OLD.frequence
    AND NEW.prochaine_echeance IS OLD.prochaine_echeance
    AND NEW.facture_liee_id IS OLD.facture_liee_id
    AND NEW.regime_fige IS OLD.regime_fige
    AND NEW.no_tps_fige IS OLD.no_tps_fige
    AND NEW.no_tvq_fige IS OLD.no_tvq_fige
    AND NEW.langue_figee IS OLD.langue_figee
    AND NEW.texte_pied_fige IS OLD.texte_pied_fige
    AND NEW.sous_total IS OLD.sous_total
    AND NEW.total_taxes IS OLD.total_taxes
    AND NEW.total IS OLD.total
 )
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : modification refusée');
END;

CREATE TRIGGER verrou_ligne_insertion
BEFORE INSERT ON ligne_facture
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id = NEW.facture_id
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : ligne refusée');
END;

CREATE TRIGGER verrou_ligne_modification
BEFORE UPDATE ON ligne_facture
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id IN (OLD.facture_id, NEW.facture_id)
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : ligne refusée');
END;

CREATE TRIGGER verrou_ligne_suppression
BEFORE DELETE ON ligne_facture
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id = OLD.facture_id
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : ligne refusée');
END;

CREATE TRIGGER verrou_taxe_modification
BEFORE UPDATE ON facture_taxe
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id IN (OLD.facture_id, NEW.facture_id)
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : taxe refusée');
END;

CREATE TRIGGER verrou_taxe_suppression
BEFORE DELETE ON facture_taxe
WHEN EXISTS (SELECT 1 FROM facture f WHERE f.id = OLD.facture_id
             AND f.type_doc <> 'soumission' AND f.statut <> 'brouillon')
BEGIN
    SELECT RAISE(ABORT, 'document émis verrouillé : taxe refusée');
END;

-- Seed rows

INSERT INTO client (nom, systeme, actif) VALUES ('Client occasionnel', 1, 1);

INSERT INTO fournisseur (nom, systeme, actif) VALUES ('Divers', 1, 1);

INSERT INTO mode_livraison (nom, ordre) VALUES
    ('Ramassage', 1),
    ('Livraison', 2),
    ('Postes Canada', 3),
    ('Messagerie', 4),
    ('Courriel', 5);

INSERT INTO methode_paiement (nom, ordre) VALUES
    ('Interac', 1),
    ('Comptant', 2),
    ('Chèque', 3),
    ('Visa', 4),
    ('MasterCard', 5),
    ('Débit', 6),
    ('American Express', 7),
    ('Virement bancaire', 8),
    ('Carte de crédit', 9),
    ('Prélèvement automatique', 10),
    ('PayPal', 11),
    ('Autre', 12);

INSERT INTO condition_paiement (nom, jours, ordre) VALUES
    ('Payable à la réception', 0, 1),
    ('Comptant', 0, 2),
    ('Virement Interac', 0, 3),
    ('Net 15', 15, 4),
    ('Net 30', 30, 5),
    ('Net 60', 60, 6);

INSERT INTO categorie_depense (nom, groupe, no_compte, info) VALUES
    ('Achats de marchandises', 'cmv', '5000', 'Marchandises achetées pour être revendues.'),
    ('Matériaux et fournitures de production', 'cmv', '5010', 'Matériaux intégrés aux biens ou aux travaux vendus.'),
    ('Sous-traitance', 'cmv', '5020', 'Travaux confiés à un sous-traitant pour un client.'),
    ('Publicité et promotion', 'frais_generaux', '5200', 'Annonces, site Web, cartes professionnelles, commandites.'),
    ('Assurances', 'frais_generaux', '5300', 'Assurance responsabilité, assurance du local ou du matériel.'),
    ('Intérêts et frais bancaires', 'frais_generaux', '5310', 'Frais de compte, frais de terminal, intérêts sur emprunts d''affaires.'),
    ('Taxes d''affaires, droits et permis', 'frais_generaux', '5320', 'Permis, cotisations professionnelles, immatriculation de l''entreprise.'),
    ('Frais de bureau', 'frais_generaux', '5400', 'Papeterie, timbres, petites fournitures de bureau.'),
    ('Fournitures', 'frais_generaux', '5410', 'Fournitures utilisées dans l''entreprise, non revendues.'),
    ('Honoraires professionnels', 'frais_generaux', '5500', 'Comptable, avocat, notaire, autres conseillers.'),
    ('Loyer', 'frais_generaux', '5600', 'Loyer du local, de l''atelier ou de l''entrepôt.'),
    ('Entretien et réparations', 'frais_generaux', '5610', 'Réparations du local et de l''équipement.'),
    ('Salaires et avantages', 'frais_generaux', '5620', 'Salaires versés et charges de l''employeur.'),
    ('Frais de déplacement', 'frais_generaux', '5650', 'Transport, hébergement et stationnement pour affaires.'),
    ('Téléphone et Internet', 'frais_generaux', '5660', 'Forfaits de téléphone, de cellulaire et d''Internet.'),
    ('Électricité', 'frais_generaux', '5680', 'Électricité du local ou de l''atelier.'),
    ('Chauffage', 'frais_generaux', '5685', 'Chauffage du local ou de l''atelier.'),
    ('Frais de véhicule', 'frais_generaux', '5700', 'Carburant, entretien, immatriculation et assurance du véhicule.'),
    ('Repas et représentation', 'frais_generaux', '5710', 'Repas d''affaires et frais de représentation.'),
    ('Formation', 'frais_generaux', '5720', 'Cours, colloques et documentation professionnelle.'),
    ('Logiciels et abonnements', 'frais_generaux', '5730', 'Logiciels, hébergement, abonnements en ligne.'),
    ('Petit outillage', 'frais_generaux', '5740', 'Outils et petit matériel de moins de 500 $.'),
    ('Autres dépenses', 'frais_generaux', '5900', 'Ce qui n''entre dans aucune autre catégorie.');
