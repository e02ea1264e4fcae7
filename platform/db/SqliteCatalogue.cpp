#include "platform/db/SqliteCatalogue.h"

namespace rz {

const QStringList &sqliteCatalogueSchema()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_databases (name VARCHAR(128) NOT NULL PRIMARY KEY, "
                       "path VARCHAR(1024) NOT NULL, create_date TIMESTAMP(3))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_logins (login_key VARCHAR(128) NOT NULL PRIMARY KEY, "
                       "login VARCHAR(128) NOT NULL, folder VARCHAR(128), pwd_hash VARCHAR(128) NOT NULL, "
                       "salt VARCHAR(64) NOT NULL, iterations INT NOT NULL, is_admin SMALLINT NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_backup_history (database_name VARCHAR(128) NOT NULL, "
                       "server_name VARCHAR(128), physical_device_name VARCHAR(1024) NOT NULL, "
                       "backup_start_date TIMESTAMP(3) NOT NULL, position INT NOT NULL)"),
        // The restores under way: state 0 until the copy took the folder's
        // place, 1 once the catalogue says so; what a restore cut short
        // left is found here (see SqliteServerAdmin).
        QStringLiteral("CREATE TABLE IF NOT EXISTS sys_restores (token VARCHAR(32) NOT NULL PRIMARY KEY, "
                       "name VARCHAR(128) NOT NULL, copy_path VARCHAR(1024) NOT NULL, old_path VARCHAR(1024), "
                       "new_path VARCHAR(1024) NOT NULL, state SMALLINT NOT NULL DEFAULT 0)"),
    };
    return statements;
}

} // namespace rz
