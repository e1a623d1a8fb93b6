#include "operations/program/program_factory.h"

#include <vector>

#include "operations/op_cmd_manager.h"
#include "operations/select/select_makers.h"

std::span<const FactoryRow> ProgramFactoryTable()
{
    static const std::vector<FactoryRow> table = FactoryTableWith({SelectOperationMakers()});
    return table;
}

std::unique_ptr<DocumentOperations> MakeProgramOperationManager(CFsDoc& document)
{
    auto manager = std::make_unique<COpCmdManager>(document);
    manager->UseFactoryTable(ProgramFactoryTable());
    return manager;
}
