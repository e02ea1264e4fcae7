/* Les valeurs par défaut des colonnes sont déclarées avec les tables (CreateTables). */
