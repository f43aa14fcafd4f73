#include "EmbeddedDatabase.h"

#include "db/Connection.h"

void EmbeddedDatabase::loadDemo(Connection&) {}
