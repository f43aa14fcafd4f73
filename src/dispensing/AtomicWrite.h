#pragma once

#include <functional>

class Connection;

// Runs `writes` as one database transaction on the workstation's connection:
// either every statement inside takes effect or, when one fails, none does
// and the error is passed on.
void runAtomically(Connection& connection, const std::function<void()>& writes);
