// A parameter tree owned by a test: disposed of with everything it holds.
#pragma once

#include "foundation/NxoParamTree.h"

#include <memory>

struct TreeDeleter {
    void operator()(NxoParamTree* tree) const { nxoParamTreeDispose(tree, 1); }
};
using Tree = std::unique_ptr<NxoParamTree, TreeDeleter>;

inline Tree newTree()
{
    return Tree(nxoParamTreeNew());
}
