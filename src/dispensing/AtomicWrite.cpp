#include "AtomicWrite.h"

#include "db/Connection.h"
#include "db/embedded/EmbeddedBackend.h"

void runAtomically(Connection& connection, const std::function<void()>& writes)
{
    // The embedded database keeps its own transaction bookkeeping, which the
    // statements of its compatibility layer join.
    if (connection.isEmbedded()) {
        static_cast<EmbeddedBackend&>(connection.backend()).inTransaction(writes);
        return;
    }
    connection.execute(QStringLiteral("begin transaction"));
    try {
        writes();
    } catch (...) {
        try {
            connection.execute(QStringLiteral("if @@trancount > 0 rollback transaction"));
        } catch (...) {
            // The first error is the one the pharmacist needs to see.
        }
        throw;
    }
    connection.execute(QStringLiteral("commit transaction"));
}
