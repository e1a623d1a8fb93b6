// The operation factory with the makers of every operation class built so
// far filled in, and the manager the program installs for every document.
#pragma once

#include <memory>
#include <span>

#include "operations/op_cmd_manager.h"
#include "operations/op_factory.h"

class CFsDoc;
class DocumentOperations;

std::span<const FactoryRow> ProgramFactoryTable();
// The command handlers of every folder that gives the manager some.
std::span<const CommandHandlerRow> ProgramCommandHandlers();
std::unique_ptr<DocumentOperations> MakeProgramOperationManager(CFsDoc& document);
