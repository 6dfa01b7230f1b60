#pragma once

// Every body of the tree control template, for the one source of each instance that instantiates it.
#include "lists/MTreeControlTInput.h"
#include "lists/MTreeControlTModel.h"
#include "lists/MTreeControlTView.h"
