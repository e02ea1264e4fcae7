/*** Définitions des états livrées ***/
/* Les classes d'états et leurs listes d'aide sont entièrement rechargées depuis les fichiers
   de données qui suivent. Les états et dossiers du référentiel ne sont pas vidés : les objets
   standard sont mis à jour par leur clé et ceux de l'utilisateur restent. */
DELETE FROM IM_SysReportHLists
GO
DELETE FROM IM_SysReportClass
GO
