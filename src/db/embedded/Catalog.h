#pragma once

#include <QString>

class EmbeddedBackend;

// SQL Server's catalog on the embedded database, for the existence checks of
// the schema upgrade and the procedure look-ups:
// - sysobjects (id, name, type): 'U' for each table, 'V' for each view, 'P'
//   for each procedure registered on this connection;
// - syscolumns (id, name, colid): the columns of every table and view;
// - object_id('T'), object_id('dbo.T'), object_id(N'[dbo].[T]');
// - OBJECTPROPERTY(id, 'IsUserTable' | 'IsView' | 'IsProcedure');
// - getdate(): Clock::now() as a stored date-time;
// - len(text): its characters without the trailing blanks.
// Names compare without regard to letter case, as on SQL Server.
namespace Catalog {

// Views and functions for one connection (temporary objects of it).
void install(EmbeddedBackend& db);
// Keeps the procedure rows of sysobjects in step with the registry.
void procedureAdded(EmbeddedBackend& db, const QString& name);
void procedureRemoved(EmbeddedBackend& db, const QString& name);

}
