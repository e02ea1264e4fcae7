/* Rien à ajouter à cette version : le schéma courant est posé dès la version 1.0. */
