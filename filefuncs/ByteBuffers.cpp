/*
 * Hands out byte buffers through a nothrow new, first asking the one shared fault hook, when
 * installed, whether this size must fail.
 */
#include "filefuncs/ByteBuffers.h"

#include <new>
#include <utility>

namespace {
ByteBuffers::AllocationFault m_udtAllocationFault;
}  // namespace

namespace ByteBuffers {

std::unique_ptr<unsigned char[]> Allocate(std::size_t count) {
  if (m_udtAllocationFault && m_udtAllocationFault(count)) return nullptr;
  // A count of 0 still asks for one byte, so a non-null answer always points at storage.
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[count > 0 ? count : 1]);
}

void SetAllocationFault(AllocationFault fault) { m_udtAllocationFault = std::move(fault); }

}  // namespace ByteBuffers
