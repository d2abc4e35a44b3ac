/*
 * Unpacks a contract table record: an id, then a keyed table whose keys are u32s and whose values
 * read_contract decodes field by field in a fixed stored order.
 */
#include "quarnell/dat/file_type/contract_table.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

RecordResult<Contract> read_contract(Reader& r) {
  Contract v;
  v._unknown = QN_TRY(r.u32());
  v.contract_id = QN_TRY(r.u32());
  // Eleven length-prefixed strings, read in exactly this order; reordering the list would shift
  // every later field.
  for (std::string* text :
       {&v.name, &v.description, &v.description_progress, &v.name_npc_start, &v.name_npc_end,
        &v.questflag_stamped, &v.questflag_started, &v.questflag_finished, &v.questflag_progress,
        &v.questflag_timer, &v.questflag_repeat_time}) {
    *text = QN_TRY(read_pstring_char(r));
  }
  v.location_npc_start = QN_TRY(WorldPosition::read_words(r));
  v.location_npc_end = QN_TRY(WorldPosition::read_words(r));
  v.location_quest_area = QN_TRY(WorldPosition::read_words(r));
  return v;
}

}  // namespace

RecordResult<ContractTable> ContractTable::unpack(std::span<const std::uint8_t> record) {
  Reader r(record);
  ContractTable v;
  v.id = QN_TRY(r.u32());
  v.contracts = QN_TRY(read_keyed_table(r, read_u32, read_contract));
  return v;
}

}  // namespace quarnell::dat
