#pragma once

// A base that adds nothing: the mix-in bases of objects that need no other base take it.
class MEmptyClass {};
