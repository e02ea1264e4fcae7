/* Paramètres d'un dossier intégré mis à jour depuis une version antérieure à 2.5 :
   aucun dossier de ces moteurs n'a de schéma plus ancien que le schéma courant. */
