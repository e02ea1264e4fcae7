/*** Création de la base du dossier ***/
-- Exécuté hors transaction sur la base catalogue du serveur, avec le nom du dossier que
-- l'assistant a vérifié. Un rôle de groupe, RZ_ suivi du nom du dossier, possède la base et
-- tous ses objets, les utilisateurs du dossier en sont membres. L'emplacement ne sert pas :
-- le serveur range lui-même ses bases.
CREATE ROLE "RZ_#BASENAME#" NOLOGIN
GO
-- L'administrateur qui crée le dossier doit être membre du rôle propriétaire.
GRANT "RZ_#BASENAME#" TO CURRENT_USER
GO
CREATE DATABASE "#BASENAME#" OWNER "RZ_#BASENAME#" ENCODING 'UTF8' TEMPLATE template0
GO
