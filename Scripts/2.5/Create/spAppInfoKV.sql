/* Identité du dossier : application, version du schéma et type de dossier (intégré à la comptabilité). */
INSERT INTO IM_SysAppInfo (Id_AppInfo, AppName, Version, Integrated) VALUES (1, 'Divavuzoduduviz', '2.5', 1)
ON CONFLICT (Id_AppInfo) DO UPDATE SET AppName = excluded.AppName, Version = excluded.Version, Integrated = excluded.Integrated
GO
