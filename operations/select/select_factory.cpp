/*
 * Creates a document's operation manager with a copy of the general factory table, in which a
 * VCKOpSelObj row without a maker receives MakeSelObj. Rows that already have a maker keep it.
 */
#include "operations/select/select_factory.h"

#include <string_view>
#include <vector>

#include "operations/op_cmd_manager.h"
#include "operations/select/op_sel_obj.h"

std::span<const FactoryRow> ProgramFactoryTable()
{
    // Static because the returned span only points into the vector.
    static const std::vector<FactoryRow> table = [] {
        const std::span<const FactoryRow> base = FactoryTable();
        std::vector<FactoryRow> rows(base.begin(), base.end());
        for (FactoryRow& row : rows)
            if (!row.make && row.className == std::string_view("VCKOpSelObj"))
                row.make = MakeSelObj;
        return rows;
    }();
    return table;
}

std::unique_ptr<DocumentOperations> MakeProgramOperationManager(CFsDoc& document)
{
    auto manager = std::make_unique<COpCmdManager>(document);
    manager->UseFactoryTable(ProgramFactoryTable());
    return manager;
}
