#pragma once

// Every body of the list box template, for the one source of each instance that instantiates it.
#include "lists/MListBoxTInput.h"
#include "lists/MListBoxTModel.h"
#include "lists/MListBoxTView.h"
