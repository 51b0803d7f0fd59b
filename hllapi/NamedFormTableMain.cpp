// Prints the table of named forms (hllapi/NamedFormTable.h), for scripts/named-forms-table.
#include <iostream>

#include "hllapi/NamedFormTable.h"

int main() {
    std::cout << hllapi::NamedFormTable();
    return 0;
}
