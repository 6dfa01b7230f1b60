#!/bin/sh
echo "Demo Product is installed."
