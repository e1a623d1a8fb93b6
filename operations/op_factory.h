// The operation factory: which operation class a command id makes, the id
// it is installed under and the cursor it shows.
//
//   FactoryRow          one command id of the table
//   MakeOperationFn     makes the operation of a row's class
//   FactoryTable        every command id that has an operation, in id order
//   FindFactoryRow      the row of an id in a table; null for an id the
//                       table does not hold (an unknown id)
//
// The table names the class of every id. A row whose class is not built
// yet has no maker: its id is known, but it makes no operation, so that a
// new operation class only fills in its maker. Ids in one row of the
// classes' own descriptions share the class and the maker; a maker is given
// the command id (the diameter and radius dimensions are built with it,
// the run dimension and its linear siblings take their kind from it).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class VCKOperate;

using MakeOperationFn = std::unique_ptr<VCKOperate> (*)(uint32_t command);

struct FactoryRow {
    uint32_t command;
    uint32_t installAs; // the id the operation runs under
    uint32_t cursor;    // cursor resource
    std::string_view className;
    MakeOperationFn make = nullptr; // null while the class is not built
    // A class that builds only some of its commands so far names them;
    // null: all.
    bool (*offers)(uint32_t command) = nullptr;
};

std::span<const FactoryRow> FactoryTable();

// The maker of one operation class. Each operations folder lists the
// classes it builds; the program joins every folder's list, a test the
// folders it needs.
struct OperationMaker {
    std::string_view className;
    MakeOperationFn make;
    bool (*offers)(uint32_t command) = nullptr;
};
// The maker of an operation class that every command builds the same way.
template <class Op>
std::unique_ptr<VCKOperate> MakeOperation(uint32_t)
{
    return std::make_unique<Op>();
}
// The factory table with the makers of the lists filled in by class name.
std::vector<FactoryRow>
FactoryTableWith(std::initializer_list<std::span<const OperationMaker>> lists);
const FactoryRow* FindFactoryRow(std::span<const FactoryRow> table, uint32_t command);
